// SPDX-License-Identifier: GPL-3.0-or-later
// A test file of either kind, read whole and handed to its reader.
#include <fstream>
#include <sstream>

#include "report/readers/Readers.h"

namespace cuchilla::report {

namespace {

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError(path, 0, "file", "cannot be read");
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw InputError(path, 0, "file", "cannot be read");
  return text.str();
}

bool isRecord(const std::string& path) {
  return path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

}  // namespace

TestInput readTestFile(const std::string& path, int entry) {
  const std::string text = contents(path);
  return isRecord(path) ? readRecord(text, path, entry) : readToml(text, path);
}

std::vector<TestInput> readTestFileEntries(const std::string& path) {
  const std::string text = contents(path);
  if (isRecord(path)) return readRecordEntries(text, path);
  return {readToml(text, path)};
}

}  // namespace cuchilla::report
