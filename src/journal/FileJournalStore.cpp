// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/FileJournalStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/WholeFile.h"

namespace cuchilla {

namespace {

std::string systemReason(int error) {
  return std::generic_category().message(error);
}

// Makes the folder of path; returns the reason of a failure, or an empty string.
std::string makeFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  return {};
}

}  // namespace

std::string replaceFileDurably(const std::filesystem::path& path, std::string_view text) {
  if (std::string reason = makeFolderOf(path); !reason.empty()) return reason;
  try {
    replaceFile(path, text, {.durable = true});
  } catch (const WriteError& error) {
    return error.what();
  }
  return {};
}

FileJournalStore::FileJournalStore(std::filesystem::path journal, std::filesystem::path record,
                                   std::ostream& messages)
    : journal_(std::move(journal)), record_(std::move(record)), messages_(messages) {}

void FileJournalStore::openJournal() {
  if (std::string reason = makeFolderOf(journal_); !reason.empty()) {
    journalFailed(reason);
    return;
  }
  fd_ = ::open(journal_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) journalFailed(systemReason(errno));
}

std::optional<std::string> FileJournalStore::readKeys() {
  std::ifstream file(journal_, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

std::optional<std::string> FileJournalStore::repairKeys(std::string_view text) {
  const std::optional<std::string> damaged = readKeys();
  std::filesystem::path aside = journal_;
  aside += ".damaged";
  std::string reason = damaged ? replaceFileDurably(aside, *damaged) : "cannot be read";
  if (reason.empty()) reason = replaceFileDurably(journal_, text);
  if (!reason.empty()) {
    journalFailed(reason);
    return std::nullopt;
  }
  // A descriptor open on the replaced file would append to it: the next key opens the new one.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return aside.string();
}

FileJournalStore::~FileJournalStore() {
  if (fd_ >= 0) ::close(fd_);
}

void FileJournalStore::appendKeys(std::string_view text, bool durable) {
  if (fd_ < 0 && !journalFailed_) openJournal();
  if (fd_ < 0) return;
  if (const int error = writeAll(fd_, text); error != 0) {
    journalFailed(systemReason(error));
    return;
  }
  if (durable && ::fsync(fd_) != 0) journalFailed(systemReason(errno));
}

void FileJournalStore::saveRecord(std::string_view json) {
  if (std::string reason = replaceFileDurably(record_, json); !reason.empty()) recordFailed(reason);
}

void FileJournalStore::journalFailed(const std::string& reason) {
  // Nothing more is written after a failure, so that the journal stays the keys of the run
  // up to a point, never with a gap: a key cut by the failure is all a resume has to drop.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!journalFailed_) {
    messages_ << "cuchilla: no se puede escribir el diario " << journal_.string() << ": " << reason
              << "; el programa sigue sin guardar las teclas\n";
    messages_.flush();
  }
  journalFailed_ = true;
}

void FileJournalStore::recordFailed(const std::string& reason) {
  if (!recordFailed_) {
    messages_ << "cuchilla: no se puede escribir el registro " << record_.string() << ": " << reason
              << "; el programa sigue sin guardarlo\n";
    messages_.flush();
  }
  recordFailed_ = true;
}

}  // namespace cuchilla
