// SPDX-License-Identifier: GPL-3.0-or-later
// A test file of either kind, read whole and handed to its reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "report/readers/Readers.h"

namespace cuchilla::report {

namespace {

// The bytes of the regular file at path. A folder, a device (/dev/zero, which never ends)
// or a pipe is refused before anything is read; opened without blocking, so that a pipe
// with no writer cannot hold the program at the open.
std::string readWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw InputError(path, 0, "file", "cannot be read");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw InputError(path, 0, "file", "cannot be read");
  if (S_ISDIR(info.st_mode)) throw InputError(path, 0, "file", "is a folder, not a test file");
  if (!S_ISREG(info.st_mode)) throw InputError(path, 0, "file", "is not a regular file");
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw InputError(path, 0, "file", "cannot be read");
    if (got == 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

bool isRecord(const std::string& path) {
  return path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

}  // namespace

TestInput readTestFile(const std::string& path, int entry, RecordSets sets) {
  const std::string text = readWhole(path);
  return isRecord(path) ? readRecord(text, path, entry, sets) : readToml(text, path);
}

std::vector<TestInput> readTestFileEntries(const std::string& path) {
  const std::string text = readWhole(path);
  if (isRecord(path)) return readRecordEntries(text, path);
  return {readToml(text, path)};
}

}  // namespace cuchilla::report
