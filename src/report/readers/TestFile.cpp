// SPDX-License-Identifier: GPL-3.0-or-later
// A test file of either kind, read whole and handed to its reader.
#include <fstream>
#include <sstream>

#include "report/readers/Readers.h"

namespace cuchilla::report {

TestInput readTestFile(const std::string& path, int entry) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError(path, 0, "file", "cannot be read");
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw InputError(path, 0, "file", "cannot be read");
  const bool record = path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
  return record ? readRecord(text.str(), path, entry) : readToml(text.str(), path);
}

}  // namespace cuchilla::report
