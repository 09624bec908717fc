// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files cuchilla-report writes (plots, masks, pictures, test files), each written whole
// through platform/WholeFile: under a temporary name beside it, renamed into place once
// complete, so that a full disk or a failed close leaves an earlier file as it was.
#include <string>

namespace cuchilla::report {

// Writes bytes as the file at path, whole; throws std::runtime_error naming the file and
// the system's reason ("cannot write FILE: No space left on device").
void writeOutputFile(const std::string& path, const std::string& bytes);

}  // namespace cuchilla::report
