// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a module the program loads at run time (the window, cuchilla-report's drawings) is
// found: beside the running program (the build tree), then in a folder given relative to
// the program's own (installed: ../lib/cuchilla).
#include <optional>
#include <string>

namespace cuchilla {

// The folder of the running program, without the final slash; "." when unknown.
std::string programFolder();

struct ModuleSearch {
  std::string besideProgram;         // the two folders looked in, in order
  std::string installed;             // (lexically normal, without the final slash)
  std::optional<std::string> found;  // the first readable NAME in them
};

// Looks for `name` beside the program, then in `installedFromProgram` relative to it.
ModuleSearch findModule(const std::string& name, const std::string& installedFromProgram);

}  // namespace cuchilla
