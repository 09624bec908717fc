// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Run.h"

#include "app/Program.h"
#include "common/Fault.h"

namespace cuchilla {

ProgramRun::ProgramRun(Device& device, ReducedCallback reduced)
    : console_(frame_, device),
      graphics_(frame_, console_),
      test_(std::make_unique<MirrorTest>()),
      session_{*test_, console_, graphics_, std::move(reduced)} {}

RunEnd ProgramRun::run() {
  try {
    runProgram(session_);
    return RunEnd::Finished;
  } catch (const FatalError& error) {
    session_.place = {};  // the fatal error's report, no screen of the program's
    try {
      console_.reportFatal(error.fault());
    } catch (const RunEnded& ended) {
      if (ended.end == RunEnd::Resume) return RunEnd::Resume;
    }
    return RunEnd::Fatal;
  } catch (const RunEnded& ended) {
    return ended.end;
  }
}

RunEnd runOn(Device& device, ReducedCallback reduced) {
  return ProgramRun(device, std::move(reduced)).run();
}

}  // namespace cuchilla
