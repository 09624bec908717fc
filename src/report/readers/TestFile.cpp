// SPDX-License-Identifier: GPL-3.0-or-later
// A test file of either kind, read whole and handed to its reader.
#include "common/InputFile.h"
#include "report/readers/Readers.h"

namespace cuchilla::report {

namespace {

bool isRecord(const std::string& path) {
  // The length test comes first: without it the subtraction would wrap round for a shorter name
  // and compare() would throw.
  return path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

}  // namespace

std::string readInputText(const std::string& path, const char* folderProblem) {
  try {
    return readInputFile(path, kMaxInputText);
  } catch (const InputFileError& error) {
    using Kind = InputFileError::Kind;
    switch (error.kind()) {
      case Kind::Folder:
        throw InputError(path, 0, "file", folderProblem);
      case Kind::NotRegular:
        throw InputError(path, 0, "file", "is not a regular file");
      case Kind::TooLarge:
        throw InputError(path, 0, "file", "is larger than 64 MiB");
      case Kind::CannotOpen:
        // Leaves the switch for the general message below.
        break;
    }
    throw InputError(path, 0, "file", "cannot be read");
  }
}

TestInput readTestFile(const std::string& path, int entry, RecordSets sets) {
  const std::string text = readInputText(path, "is a folder, not a test file");
  return isRecord(path) ? readRecord(text, path, entry, sets) : readToml(text, path);
}

std::vector<TestInput> readTestFileEntries(const std::string& path) {
  const std::string text = readInputText(path, "is a folder, not a test file");
  if (isRecord(path)) return readRecordEntries(text, path);
  return {readToml(text, path)};
}

}  // namespace cuchilla::report
