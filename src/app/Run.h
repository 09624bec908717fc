// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the program on a device: the frame, the console, the graphics screen, the
// MirrorTest and the Session built, the program run, a fatal error reported on the screen,
// and the way it all ended said as a RunEnd. Every entry point runs the program here: the
// window and the headless run (main.cpp), the page (page/PageMain.cpp), the listing of journals
// (app/JournalList.cpp) and the fuzz target.
#include <functional>
#include <memory>

#include "platform/Device.h"
#include "platform/Framebuffer.h"
#include "session/Session.h"

namespace cuchilla {

// Called after every reduction with the test as it then stands; may be empty.
using ReducedCallback = std::function<void(const FoucaultTest&)>;

class ProgramRun {
 public:
  ProgramRun(Device& device, ReducedCallback reduced = {});
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Runs the program from its introduction to its end, once: Finished (menu choice 5),
  // Fatal (the fatal error's report shown and ended, by a key or by the device), or the
  // end the device threw (Closed, ScriptOut, Resume). A Resume thrown during a fatal
  // report is Resume. Anything else thrown (memory, a file the device could not write)
  // passes through.
  RunEnd run();

  // The screen and the test as the run leaves them.
  const Framebuffer& frame() const { return frame_; }
  const MirrorTest& test() const { return *test_; }
  // Where the run is, as its screens publish it.
  const ProgramPlace& place() const { return session_.place; }

 private:
  Framebuffer frame_;
  TextConsole console_;
  GraphicsScreen graphics_;
  std::unique_ptr<MirrorTest> test_;  // large: on the heap
  Session session_;
};

// The program run once on device.
RunEnd runOn(Device& device, ReducedCallback reduced = {});

}  // namespace cuchilla
