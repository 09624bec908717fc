// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way a program of cuchilla reads an input file whole (a test, a pictures file, a
// picture): a regular file only, opened without blocking (a pipe with no writer cannot hold
// the program at the open), and no larger than its caller allows (a file that would take
// the memory is refused before it is read). A refusal throws InputFileError with what is
// wrong, which each program words in its own language.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace cuchilla {

class InputFileError : public std::runtime_error {
 public:
  enum class Kind {
    CannotOpen,  // missing, or not to be opened or read
    Folder,
    NotRegular,  // a device (/dev/zero, which never ends), a pipe, a socket
    TooLarge,    // larger than the caller allows
  };
  InputFileError(std::string path, Kind kind);
  const std::string& path() const { return path_; }
  Kind kind() const { return kind_; }

 private:
  std::string path_;
  Kind kind_;
};

// The bytes of the regular file at path, at most `limit` of them.
std::string readInputFile(const std::string& path, std::size_t limit);

}  // namespace cuchilla
