// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

namespace cuchilla {

namespace {

constexpr std::string_view kTemporaryPrefix = ".cuchilla-tmp-";

// Creates a new, empty temporary file in dir, its path in tempPath; the descriptor, or -1
// with errno set. A name left over by an earlier process is skipped.
int createTemporary(const std::filesystem::path& dir, std::string& tempPath, WholeFileMode mode) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = (dir / (std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                       std::to_string(counter++)))
                   .string();
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          mode.ownerOnly ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    // The umask may take permissions away, never add them: the owner's are set as asked.
    if (fd >= 0 && mode.ownerOnly && ::fchmod(fd, 0600) != 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(tempPath.c_str());
      errno = error;
      return -1;
    }
    return fd;
  }
  return -1;
}

// A file written under its temporary name, not yet renamed into place.
struct Staged {
  std::string target;
  std::string temp;
  int fd = -1;  // open when kept open for appending
};

// Writes bytes under a temporary name in path's folder; with keepOpen the descriptor stays
// open. Throws WriteError naming path, with no temporary file left.
Staged stage(const std::filesystem::path& path, std::string_view bytes, WholeFileMode mode,
             bool keepOpen) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  Staged staged{path.string(), {}, -1};
  // A name held by something other than a file or a link (a device, a folder, a pipe) is
  // never renamed over: that would replace the device itself.
  struct stat existing {};
  if (::lstat(staged.target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
      !S_ISLNK(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) throw WriteError(staged.target, EISDIR);
    throw WriteError(staged.target, std::string(WriteError::kNotRegularFile));
  }
  const int fd = createTemporary(dir, staged.temp, mode);
  if (fd < 0) throw WriteError(staged.target, errno);
  int error = writeAll(fd, bytes);
  if (error == 0 && mode.durable && ::fsync(fd) != 0) error = errno;
  // close reports what a file system defers (a quota, a network disk): before the rename,
  // so that a failure leaves the earlier file in place.
  if (keepOpen && error == 0) {
    staged.fd = fd;
    return staged;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return staged;
  ::unlink(staged.temp.c_str());
  throw WriteError(staged.target, error);
}

void discard(const Staged& staged) noexcept {
  if (staged.fd >= 0) ::close(staged.fd);
  ::unlink(staged.temp.c_str());
}

// Renames the staged files into place, in order. Throws WriteError naming the first that
// could not be renamed; it and those after it are removed.
void commit(std::vector<Staged>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::rename(files[i].temp.c_str(), files[i].target.c_str()) != 0) {
      const int error = errno;
      for (std::size_t j = i; j < files.size(); ++j) discard(files[j]);
      throw WriteError(files[i].target, error);
    }
  }
}

// Stages every file, then renames them all; the descriptor of the last one when keepOpen.
int replaceAll(std::initializer_list<FileContent> files, WholeFileMode mode, bool keepOpen) {
  std::vector<Staged> staged;
  staged.reserve(files.size());
  const SignalsHeld held;
  try {
    for (const FileContent& file : files) {
      staged.push_back(stage(file.path, file.bytes, mode, keepOpen));
    }
  } catch (...) {
    for (const Staged& done : staged) discard(done);
    throw;
  }
  commit(staged);
  return keepOpen && !staged.empty() ? staged.back().fd : 0;
}

// The process number in a temporary file's name, or 0 for any other name.
pid_t writerOf(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc{} || pid <= 0 || end == name.data() + name.size() || *end != '-') return 0;
  return pid;
}

}  // namespace

WriteError::WriteError(std::string path, int error)
    : WriteError(std::move(path), std::string(std::strerror(error))) {
  error_ = error;
}

WriteError::WriteError(std::string path, std::string reason)
    : std::runtime_error("no se puede escribir " + path + ": " + reason),
      path_(std::move(path)),
      error_(0),
      reason_(std::move(reason)) {}

SignalsHeld::SignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeld::~SignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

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

void replaceFile(const std::filesystem::path& path, std::string_view bytes, WholeFileMode mode) {
  replaceAll({{path, bytes}}, mode, false);
}

int replaceFileKeepingOpen(const std::filesystem::path& path, std::string_view bytes,
                           WholeFileMode mode) {
  return replaceAll({{path, bytes}}, mode, true);
}

void replaceFiles(std::initializer_list<FileContent> files, WholeFileMode mode) {
  replaceAll(files, mode, false);
}

void removeStaleTemporaries(const std::filesystem::path& dir) noexcept {
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    const pid_t writer = writerOf(entry->d_name);
    // A process that no longer exists has nothing in flight: kill(pid, 0) says so with ESRCH.
    if (writer == 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(folder), entry->d_name, 0);
  }
  ::closedir(folder);
}

}  // namespace cuchilla
