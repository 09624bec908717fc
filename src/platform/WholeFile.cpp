// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/SignalsHeld.h"

namespace cuchilla {

namespace {

// Creates a new, empty temporary file in dir, its path in tempPath; the descriptor, or -1
// with errno set. A name left over by an earlier process is skipped.
int createTemporary(const std::filesystem::path& dir, std::string& tempPath) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath =
        (dir / (".cuchilla-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
            .string();
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes bytes to a temporary file in path's folder and renames it to path. With keepOpen
// the descriptor of the renamed file is returned for appending; otherwise it is closed and
// 0 returned. Throws WriteError naming path.
int replace(const std::filesystem::path& path, std::string_view bytes, bool durable,
            bool keepOpen) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  const std::string target = path.string();
  // A name held by something other than a file or a link (a device, a folder, a pipe) is
  // never renamed over: that would replace the device itself.
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
      !S_ISLNK(existing.st_mode)) {
    throw WriteError(
        "no se puede escribir " + target + ": " +
        (S_ISDIR(existing.st_mode) ? std::strerror(EISDIR) : "no es un archivo normal"));
  }
  std::string temp;
  int error = 0;
  {
    const SignalsHeld held;
    const int fd = createTemporary(dir, temp);
    if (fd < 0) {
      error = errno;
    } else {
      error = writeAll(fd, bytes);
      if (error == 0 && durable && ::fsync(fd) != 0) error = errno;
      // close reports what a file system defers (a quota, a network disk): before the
      // rename, so that a failure leaves the earlier file in place.
      if (!keepOpen && ::close(fd) != 0 && error == 0) error = errno;
      if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
      if (error == 0) return keepOpen ? fd : 0;
      if (keepOpen) ::close(fd);
      ::unlink(temp.c_str());
    }
  }
  throw WriteError("no se puede escribir " + target + ": " + std::strerror(error));
}

}  // namespace

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void replaceFile(const std::filesystem::path& path, std::string_view bytes, bool durable) {
  replace(path, bytes, durable, false);
}

int replaceFileKeepingOpen(const std::filesystem::path& path, std::string_view bytes) {
  return replace(path, bytes, false, true);
}

}  // namespace cuchilla
