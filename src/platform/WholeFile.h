// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files written whole: under a temporary name in the same folder, ".cuchilla-tmp-PID-N"
// (PID the writing process, N its count of temporary files), and renamed into place, so
// that a name holds either its earlier whole content or its new whole content, whatever
// happens meanwhile (a full disk, a folder removed, a kill). While a file is written SIGINT
// and SIGTERM are held back, so that a run they end leaves no temporary file behind; only
// a kill that cannot be held (SIGKILL) can leave one, which removeStaleTemporaries clears.
#include <signal.h>

#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cuchilla {

// A file could not be written: the message names it and gives the system's reason.
class WriteError : public std::runtime_error {
 public:
  // The reason when the path names something else than a regular file (a device, a pipe).
  static constexpr const char* kNotRegularFile = "no es un archivo normal";

  // error: the errno of the failure.
  WriteError(std::string path, int error);
  // reason: the failure in words (error() is 0).
  WriteError(std::string path, std::string reason);
  const std::string& path() const { return path_; }
  int error() const { return error_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  int error_;
  std::string reason_;
};

// How a file is made.
struct WholeFileMode {
  bool durable = false;    // flushed to the disk (fsync) before the rename
  bool ownerOnly = false;  // readable and writable by its owner alone (0600), whatever the umask
};

// Writes bytes as the file at path through a temporary file in the same folder renamed
// over it; an earlier file of that name stays whole until the new one replaces it. Throws
// WriteError naming path and the reason, with no temporary file left; a path that names
// anything but a file or a symbolic link (a device such as /dev/full, a folder) is a
// WriteError, and is left alone. A symbolic link is replaced, never written through.
void replaceFile(const std::filesystem::path& path, std::string_view bytes,
                 WholeFileMode mode = {});

// As replaceFile, and returns the descriptor of the new file, open for appending.
int replaceFileKeepingOpen(const std::filesystem::path& path, std::string_view bytes,
                           WholeFileMode mode = {});

// Files written as one: every one is written whole under its temporary name before the
// first is renamed into place, with SIGINT and SIGTERM held back from the first write to
// the last rename, so that a failure or a signal leaves either all of them or none of them
// new (only a rename itself failing part way, which a full disk does not cause, can leave
// some new). WriteError names the file that failed.
struct FileContent {
  std::filesystem::path path;
  std::string_view bytes;
};
void replaceFiles(std::initializer_list<FileContent> files, WholeFileMode mode = {});

// Removes the temporary files of dir that processes no longer running left (a SIGKILL in
// the middle of a write); those of running processes, this one's included, are left alone.
void removeStaleTemporaries(const std::filesystem::path& dir) noexcept;

// Holds SIGINT and SIGTERM back while it lives: they arrive when it ends. Nests.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Writes all of bytes to fd; the errno of the failure, or 0.
int writeAll(int fd, std::string_view bytes);

}  // namespace cuchilla
