// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cuchilla {

using Kind = InputFileError::Kind;

InputFileError::InputFileError(std::string path, Kind kind)
    : std::runtime_error(path + ": cannot be read as an input file"),
      path_(std::move(path)),
      kind_(kind) {}

std::string readInputFile(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw InputFileError(path, Kind::CannotOpen);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw InputFileError(path, Kind::CannotOpen);
  if (S_ISDIR(info.st_mode)) throw InputFileError(path, Kind::Folder);
  if (!S_ISREG(info.st_mode)) throw InputFileError(path, Kind::NotRegular);
  if (static_cast<std::size_t>(info.st_size) > limit) throw InputFileError(path, Kind::TooLarge);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw InputFileError(path, Kind::CannotOpen);
    if (got == 0) return bytes;
    // A file that grows while it is read is bounded all the same.
    if (bytes.size() + static_cast<std::size_t>(got) > limit)
      throw InputFileError(path, Kind::TooLarge);
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace cuchilla
