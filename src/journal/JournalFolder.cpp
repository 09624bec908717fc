// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/JournalFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace cuchilla {

std::optional<std::filesystem::path> dataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "cuchilla";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "cuchilla";
  return std::nullopt;
}

std::filesystem::path journalFolder(const std::filesystem::path& data) {
  return data / "journal";
}

std::filesystem::path recordFolder(const std::filesystem::path& data) {
  return data / "records";
}

std::filesystem::path newJournal(const std::filesystem::path& folder,
                                 std::chrono::system_clock::time_point time) {
  const std::string start = startTimeName(time);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  for (int n = 1;; ++n) {
    const std::filesystem::path path =
        folder / (start + (n == 1 ? "" : "-" + std::to_string(n)) + ".keys");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Any failure but a name taken is the store's to report when it opens the file.
    if (errno != EEXIST || n == 1000) return path;
  }
}

std::filesystem::path recordPathFor(const std::filesystem::path& journal,
                                    const std::optional<std::filesystem::path>& data) {
  if (data) {
    std::error_code error;
    if (std::filesystem::equivalent(journal.parent_path().empty() ? "." : journal.parent_path(),
                                    journalFolder(*data), error)) {
      return recordFolder(*data) / (journal.stem().string() + ".json");
    }
  }
  std::filesystem::path record = journal;
  record += ".json";
  return record;
}

std::vector<std::filesystem::path> journalsNewestFirst(const std::filesystem::path& folder) {
  struct Found {
    std::filesystem::path path;
    std::filesystem::file_time_type written;
  };
  std::vector<Found> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // An empty journal is a run that took no key: nothing to list or resume.
    if (entry.path().extension() != ".keys" || !entry.is_regular_file(error) ||
        entry.file_size(error) == 0)
      continue;
    found.push_back({entry.path(), entry.last_write_time(error)});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.written != b.written) return a.written > b.written;
    return a.path.filename() > b.path.filename();
  });
  std::vector<std::filesystem::path> paths;
  for (Found& f : found) paths.push_back(std::move(f.path));
  return paths;
}

}  // namespace cuchilla
