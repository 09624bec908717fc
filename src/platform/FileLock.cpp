// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/WholeFile.h"

namespace cuchilla {

namespace {

// The lock files this process holds, for removeHeldLockFiles: a run holds its output
// folder and its journal.
constexpr int kSlots = 4;
std::atomic<const char*> held[kSlots];

void remember(const char* path) {
  for (std::atomic<const char*>& slot : held) {
    const char* none = nullptr;
    if (slot.compare_exchange_strong(none, path)) return;
  }
}

void forget(const char* path) {
  for (std::atomic<const char*>& slot : held) {
    const char* mine = path;
    if (slot.compare_exchange_strong(mine, nullptr)) return;
  }
}

// The process number written in the lock file fd; 0 when it holds none.
pid_t holderIn(int fd) {
  char text[32];
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  pid_t pid = 0;
  std::from_chars(text, text + got, pid);
  return pid > 0 ? pid : 0;
}

}  // namespace

std::optional<FileLock> FileLock::take(const std::string& path, pid_t& holder, bool named) {
  holder = 0;
  // The process that held the lock removes its file as it lets go: a file locked after it
  // was removed is no lock at all, so the lock is taken again on the file now in its place.
  // Signals wait until the lock is taken and its file known to removeHeldLockFiles, so that
  // a run they end leaves no lock file behind.
  const SignalsHeld signalsHeld;
  while (true) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK) holder = holderIn(fd);
      ::close(fd);
      if (error == EWOULDBLOCK) return std::nullopt;
      throw std::system_error(error, std::generic_category());
    }
    struct stat locked {};
    struct stat current {};
    if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &current) == 0 &&
        locked.st_dev == current.st_dev && locked.st_ino == current.st_ino) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      // Best effort: the lock is the flock; the number only names the run to another.
      if (named && ::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
      }
      return FileLock(path, fd);
    }
    ::close(fd);
  }
}

FileLock::FileLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
  remember(path_.c_str());
}

FileLock::FileLock(FileLock&& other) noexcept {
  *this = std::move(other);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    const SignalsHeld signalsHeld;  // the file is known to removeHeldLockFiles throughout
    release();
    // The slot names the other's characters, which may not move with the string (a short
    // one is kept inside it): it names this copy's from now on.
    const char* before = other.path_.c_str();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    if (fd_ >= 0) {
      forget(before);
      remember(path_.c_str());
    }
  }
  return *this;
}

FileLock::~FileLock() {
  release();
}

void FileLock::release() noexcept {
  if (fd_ < 0) return;
  const SignalsHeld signalsHeld;  // the file is forgotten and removed together
  forget(path_.c_str());
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

namespace {

// The files this process holds (FileHold), by device and inode.
std::vector<std::pair<dev_t, ino_t>>& heldFiles() {
  static std::vector<std::pair<dev_t, ino_t>> files;
  return files;
}

}  // namespace

std::optional<FileHold> FileHold::take(int fd, Found& found) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category());
  std::vector<std::pair<dev_t, ino_t>>& files = heldFiles();
  if (std::find(files.begin(), files.end(), std::pair(info.st_dev, info.st_ino)) != files.end()) {
    found = Found::Ours;
    return std::nullopt;
  }
  // A descriptor of the same open description: the lock lasts while the hold does.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) throw std::system_error(errno, std::generic_category());
  if (::flock(own, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(own);
    if (error != EWOULDBLOCK) throw std::system_error(error, std::generic_category());
    found = Found::Other;
    return std::nullopt;
  }
  files.emplace_back(info.st_dev, info.st_ino);
  found = Found::Taken;
  return FileHold(own, info.st_dev, info.st_ino);
}

bool FileHold::heldAt(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  // A shared lock is refused only while an exclusive one (a hold) is on the file; it is let go
  // at once.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

FileHold::FileHold(FileHold&& other) noexcept {
  *this = std::move(other);
}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

FileHold::~FileHold() {
  release();
}

void FileHold::release() noexcept {
  if (fd_ < 0) return;
  std::vector<std::pair<dev_t, ino_t>>& files = heldFiles();
  const auto mine = std::find(files.begin(), files.end(), std::pair(device_, inode_));
  if (mine != files.end()) files.erase(mine);
  ::close(fd_);
  fd_ = -1;
}

void removeHeldLockFiles() noexcept {
  for (std::atomic<const char*>& slot : held) {
    if (const char* path = slot.load()) ::unlink(path);
  }
}

}  // namespace cuchilla
