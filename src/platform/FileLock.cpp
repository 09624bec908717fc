// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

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

void removeHeldLockFiles() noexcept {
  for (std::atomic<const char*>& slot : held) {
    if (const char* path = slot.load()) ::unlink(path);
  }
}

}  // namespace cuchilla
