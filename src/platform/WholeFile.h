// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files written whole: under a temporary name in the same folder (".cuchilla-tmp-...")
// and renamed into place, so that a name holds either its earlier whole content or its
// new whole content, whatever happens meanwhile (a full disk, a folder removed, a kill).
// While a file is written SIGINT and SIGTERM are held back, so that a run they end
// leaves no temporary file behind.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cuchilla {

// A file could not be written: the message names it and gives the system's reason.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes bytes as the file at path through a temporary file in the same folder renamed
// over it; an earlier file of that name stays whole until the new one replaces it. With
// durable, the new file is flushed to the disk (fsync) before the rename. Throws
// WriteError naming path and the reason, with no temporary file left; a path that names
// anything but a file or a symbolic link (a device such as /dev/full, a folder) is a
// WriteError, and is left alone.
void replaceFile(const std::filesystem::path& path, std::string_view bytes, bool durable = false);

// As replaceFile, and returns the descriptor of the new file, open for appending.
int replaceFileKeepingOpen(const std::filesystem::path& path, std::string_view bytes);

// Writes all of bytes to fd; the errno of the failure, or 0.
int writeAll(int fd, std::string_view bytes);

}  // namespace cuchilla
