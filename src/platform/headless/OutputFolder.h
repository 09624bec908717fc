#pragma once
// The output folder of a headless run and the files written into it.
//
// Every file is written whole under a temporary name inside the folder (".cuchilla-tmp-...")
// and renamed into place, so that a name holds either its earlier whole content or its new
// whole content, whatever happens meanwhile: a full disk, a folder removed, a kill. While a
// file is being written SIGINT and SIGTERM are held back, so a run they end leaves no
// temporary file behind. The tone log is appended a whole line at a time, each line
// handed to the system at once.
//
// One run at a time per folder: the folder is locked (flock on its ".cuchilla.lock") for
// the life of the OutputFolder, and the lock file is removed when the run ends. A lock
// file left behind by a run that was killed outright holds no lock and is taken over.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cuchilla {

// A file of the output folder could not be written: the message names it and gives the
// system's reason. A headless run ends with status 4.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output folder cannot be made or used, or another run holds it. A headless run ends
// with status 2 before it has written anything.
class FolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes bytes as the file at path, through a temporary file in the same folder renamed
// over it; an earlier file of that name stays whole until the new one replaces it. Throws
// WriteError naming path and the reason, with no temporary file left.
void replaceFile(const std::filesystem::path& path, std::string_view bytes);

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

  // Appends line (with its '\n') to the tone log. Throws WriteError naming the log.
  void appendTone(std::string_view line);

 private:
  void release() noexcept;  // closes the tone log, removes the lock file and unlocks

  std::filesystem::path dir_;
  std::string lockPath_;
  int lockFd_ = -1;
  int tonesFd_ = -1;
};

// Removes the lock file of the folder this process holds, if any: for an end through a
// signal or memory exhaustion. Safe to call from a signal handler.
void removeHeldLockFile() noexcept;

}  // namespace cuchilla
