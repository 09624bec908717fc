// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A lock held for the life of a run: an flock on a lock file (which may hold the number of
// the process holding it), removed when the lock is let go. A lock file left by a process killed
// outright (SIGKILL) holds no flock and is taken over. The output folder of a headless run
// and a journal being written are each held so.
#include <sys/types.h>

#include <optional>
#include <string>

namespace cuchilla {

class FileLock {
 public:
  // Takes the lock of path (creating the file, readable by its owner alone), writing this
  // process's number into it when named. Nothing when another process holds it, with holder
  // set to that process's number (0 when the file does not say). Throws std::system_error
  // when the file cannot be made or locked.
  static std::optional<FileLock> take(const std::string& path, pid_t& holder, bool named = false);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  const std::string& path() const { return path_; }

 private:
  FileLock(std::string path, int fd);
  void release() noexcept;  // removes the file and lets go of the lock

  std::string path_;
  int fd_ = -1;
};

// A lock on a file itself, whatever name it was opened by (an flock on its open description): the
// names of one file (hard links) are one lock. The process knows its own holds by device and
// inode, so that the file opened again under any name is found held by it, not by another.
class FileHold {
 public:
  enum class Found { Taken, Ours, Other };
  // Holds the file open at fd (the hold keeps a descriptor of its own, fd stays the caller's).
  // Taken: held from now on, by the hold returned; Ours: this process holds it already, and
  // nothing is returned; Other: another process holds it. Throws std::system_error when the
  // file cannot be locked.
  static std::optional<FileHold> take(int fd, Found& found);
  // Whether another process, or another hold of this one, holds the file at path now. Throws
  // std::system_error when it cannot be opened.
  static bool heldAt(const std::string& path);

  FileHold(FileHold&& other) noexcept;
  FileHold& operator=(FileHold&& other) noexcept;
  ~FileHold();
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

 private:
  FileHold(int fd, dev_t device, ino_t inode) : fd_(fd), device_(device), inode_(inode) {}
  void release() noexcept;

  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Removes the lock files this process holds: for an end through a signal or exhausted
// memory, which runs no destructor. Safe to call from a signal handler.
void removeHeldLockFiles() noexcept;

}  // namespace cuchilla
