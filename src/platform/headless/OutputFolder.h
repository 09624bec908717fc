// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output folder of a headless run and the files written into it.
//
// Every file is written whole (platform/WholeFile.h). The tone log is appended a whole line at a
// time, each line handed to the system at once.
//
// One run at a time per folder: the folder is locked (platform/FileLock.h, its
// ".cuchilla.lock") for the life of the OutputFolder, and the lock file is removed when the
// run ends. A lock
// file left behind by a run that was killed outright holds no lock and is taken over, and
// the temporary files such a run left are removed.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/FileLock.h"
#include "platform/WholeFile.h"

namespace cuchilla {

// The output folder cannot be made or used, or another run holds it. A headless run ends
// with status 2 before it has written anything.
class FolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFolder {
 public:
  static constexpr const char* kToneLog = "tones.txt";
  static constexpr const char* kLockFile = ".cuchilla.lock";

  // Creates dir if missing, locks it and starts an empty tone log. FolderError when dir
  // cannot be made or locked, or another run holds it; WriteError when the tone log cannot
  // be made.
  explicit OutputFolder(std::filesystem::path dir);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  const std::filesystem::path& path() const { return dir_; }

  // Adds line (with its '\n') to the tone log's lines not yet written.
  void appendTone(std::string_view line) { pendingTones_ += line; }
  // Writes the tone log's lines not yet written, in one call, after a check that the log
  // is still there (a log removed under the run, its folder deleted, would take the lines
  // and lose them). Throws WriteError naming the log.
  void writeTones();

 private:
  void release() noexcept;  // closes the tone log, removes the lock file and unlocks

  std::filesystem::path dir_;
  std::optional<FileLock> lock_;
  int tonesFd_ = -1;
  std::string pendingTones_;
};

}  // namespace cuchilla
