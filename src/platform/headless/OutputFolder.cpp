// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/OutputFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace cuchilla {

namespace {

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
  pid_t holder = 0;
  try {
    lock_ = FileLock::take((dir_ / kLockFile).string(), holder);
  } catch (const std::system_error& error) {
    throw FolderError("no se puede usar la carpeta de salida " + dir_.string() + ": " +
                      reason(error.code().value()));
  }
  if (!lock_) {
    throw FolderError("la carpeta de salida " + dir_.string() + " está en uso por otra ejecución");
  }
  // The folder is this run's now: a temporary file of a run killed outright goes.
  removeStaleTemporaries(dir_);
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
  if (tonesFd_ >= 0) ::close(tonesFd_);
  tonesFd_ = -1;
  lock_.reset();
}

void OutputFolder::writeTones() {
  if (pendingTones_.empty()) return;
  struct stat log {};
  const int error = ::fstat(tonesFd_, &log) != 0 ? errno
                    : log.st_nlink == 0          ? ENOENT
                                                 : writeAll(tonesFd_, pendingTones_);
  pendingTones_.clear();
  if (error != 0) {
    throw WriteError((dir_ / kToneLog).string(), error);
  }
}

}  // namespace cuchilla
