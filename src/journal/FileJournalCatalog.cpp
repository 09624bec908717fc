// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/FileJournalCatalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/NumberedName.h"
#include "common/TimeName.h"
#include "journal/FileJournalStore.h"

namespace cuchilla {

namespace {

constexpr const char* kExtension = ".keys";

}  // namespace

FileJournalCatalog::FileJournalCatalog(std::filesystem::path data)
    : data_(std::move(data)), folder_(data_ / "journal") {}

std::optional<std::filesystem::path> FileJournalCatalog::dataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "cuchilla";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "cuchilla";
  return std::nullopt;
}

std::filesystem::path FileJournalCatalog::journalPath(const std::string& name) const {
  return folder_ / (name + kExtension);
}

std::filesystem::path FileJournalCatalog::recordPath(const std::string& name) const {
  return data_ / "records" / (name + ".json");
}

std::string FileJournalCatalog::nameOf(const std::filesystem::path& journal) {
  return journal.stem().string();
}

std::string FileJournalCatalog::create(std::chrono::system_clock::time_point start) {
  const std::string base = startTimeName(start);
  makePrivateFolders(folder_);
  for (int n = 1; n <= kMaxJournalsPerSecond; ++n) {
    const std::string name = numberedName(base, n);
    const int fd = ::open(journalPath(name).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);  // whatever the umask
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return name;
  }
  // Every name of that second is another run's journal: none of them is this run's to append to.
  throw JournalUnreadable("ya hay " + std::to_string(kMaxJournalsPerSecond) +
                          " diarios empezados en el segundo " + base + " en " + folder_.string() +
                          ": ninguno es de esta ejecución");
}

std::unique_ptr<JournalStore> FileJournalCatalog::open(const std::string& name,
                                                       MessageSink messages) {
  return std::make_unique<FileJournalStore>(journalPath(name), recordPath(name), messages);
}

std::vector<std::string> FileJournalCatalog::list() {
  struct Found {
    std::filesystem::path path;
    std::filesystem::file_time_type written;
  };
  std::vector<Found> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    // A link is not followed, nor anything but a regular file listed.
    if (entry.path().extension() != kExtension || !entry.is_regular_file(error) ||
        entry.is_symlink(error) || entry.file_size(error) == 0)
      continue;
    found.push_back({entry.path(), entry.last_write_time(error)});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.written != b.written) return a.written > b.written;
    return a.path.filename() > b.path.filename();
  });
  std::vector<std::string> names;
  for (const Found& f : found) names.push_back(nameOf(f.path));
  return names;
}

std::optional<std::string> FileJournalCatalog::last() {
  std::vector<std::string> names = list();
  if (names.empty()) return std::nullopt;
  return std::move(names.front());
}

std::filesystem::path recordPathFor(const std::filesystem::path& journal,
                                    const std::optional<std::filesystem::path>& data) {
  if (data) {
    const FileJournalCatalog catalog(*data);
    std::error_code error;
    const std::filesystem::path folder =
        journal.parent_path().empty() ? "." : journal.parent_path();
    // The same folder by name too: one that cannot be made (a read-only disk) is the data
    // folder's all the same.
    if (std::filesystem::equivalent(folder, catalog.folder(), error) ||
        std::filesystem::absolute(folder, error).lexically_normal() ==
            std::filesystem::absolute(catalog.folder(), error).lexically_normal()) {
      return catalog.recordPath(FileJournalCatalog::nameOf(journal));
    }
  }
  std::filesystem::path record = journal;
  record += ".json";
  return record;
}

}  // namespace cuchilla
