// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole headless run, `cuchilla --headless --keys FILE --out DIR`, around the program:
// reading and parsing the key script, the output folder, and every way the run can end,
// each with its exit status and at most one message on standard error:
//
//   0    the program ended by itself (menu choice 5)
//   1    a fatal run-time error
//   2    bad arguments, an unreadable or bad key script (a file that cannot be read, a
//        folder, a closed standard input, more than kMaxKeyScriptBytes), an output folder
//        that cannot be made or that another run holds; nothing is written
//   3    the script ran out while the program waited for a key
//   4    a file of the output folder could not be written (the message names it and gives
//        the system's reason, a full disk or a file past `ulimit -f` alike); the files
//        already written stay whole
//   5    memory ran out
//   130  SIGINT, 143 SIGTERM: the run was stopped; no temporary file is left behind
//
// The program itself gives 0, 1 or 3; the rest is decided here.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/Device.h"
#include "platform/KeyScript.h"

namespace cuchilla {

constexpr int kExitWriteFailed = 4;
constexpr int kExitOutOfMemory = 5;

// The text of the key script at path ("-" is standard input), or the message saying why
// it cannot be had.
struct ScriptText {
  std::optional<std::string> text;
  std::string error;
};
ScriptText readKeyScriptText(const std::string& path);

// Runs program on the headless device of the key script at keysPath and the folder outDir
// and returns the run's exit status. program returns 0, 1 or 3 as above; a WriteError,
// FolderError or exhausted memory thrown out of it is turned into its status here.
int runHeadless(const std::string& keysPath, const std::filesystem::path& outDir,
                const std::function<int(Device&)>& program);

}  // namespace cuchilla
