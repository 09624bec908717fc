// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/OutputFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/SignalsHeld.h"

namespace cuchilla {

namespace {

// The lock file of the folder this process holds, for removeHeldLockFile.
std::atomic<const char*> heldLockFile{nullptr};

std::string reason(int error) {
  return std::strerror(error);
}

}  // namespace

OutputFolder::OutputFolder(std::filesystem::path dir) : dir_(std::move(dir)) {
  std::error_code error;
  std::filesystem::create_directories(dir_, error);
  if (error || !std::filesystem::is_directory(dir_, error)) {
    throw FolderError("no se puede crear la carpeta de salida " + dir_.string() +
                      (error ? ": " + reason(error.value()) : ": no es una carpeta"));
  }
  lockPath_ = (dir_ / kLockFile).string();
  // The run that held the lock removes its file as it ends: a file locked after that was
  // removed is no lock at all, so the lock is taken again on the file now in its place.
  // Signals wait until the folder is taken (its lock file known to removeHeldLockFile,
  // the tone log started), so that a run they end leaves no lock file behind.
  const SignalsHeld signalsHeld;
  while (true) {
    const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      throw FolderError("no se puede usar la carpeta de salida " + dir_.string() + ": " +
                        reason(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int lockError = errno;
      ::close(fd);
      if (lockError == EWOULDBLOCK) {
        throw FolderError("la carpeta de salida " + dir_.string() +
                          " está en uso por otra ejecución");
      }
      throw FolderError("no se puede bloquear la carpeta de salida " + dir_.string() + ": " +
                        reason(lockError));
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(lockPath_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      lockFd_ = fd;
      break;
    }
    ::close(fd);
  }
  const char* none = nullptr;
  heldLockFile.compare_exchange_strong(none, lockPath_.c_str());
  try {
    tonesFd_ = replaceFileKeepingOpen(dir_ / kToneLog, {});
  } catch (...) {
    release();
    throw;
  }
}

OutputFolder::~OutputFolder() {
  release();
}

void OutputFolder::release() noexcept {
  const SignalsHeld signalsHeld;  // the lock file is forgotten and removed together
  const char* mine = lockPath_.c_str();
  heldLockFile.compare_exchange_strong(mine, nullptr);
  if (tonesFd_ >= 0) ::close(tonesFd_);
  tonesFd_ = -1;
  if (lockFd_ >= 0) {
    ::unlink(lockPath_.c_str());
    ::close(lockFd_);
  }
  lockFd_ = -1;
}

void OutputFolder::writeTones() {
  if (pendingTones_.empty()) return;
  struct stat log {};
  const int error = ::fstat(tonesFd_, &log) != 0 ? errno
                    : log.st_nlink == 0          ? ENOENT
                                                 : writeAll(tonesFd_, pendingTones_);
  pendingTones_.clear();
  if (error != 0) {
    throw WriteError("no se puede escribir " + (dir_ / kToneLog).string() + ": " + reason(error));
  }
}

void removeHeldLockFile() noexcept {
  if (const char* path = heldLockFile.load()) ::unlink(path);
}

}  // namespace cuchilla
