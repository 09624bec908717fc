// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal and the test record as two files. Nothing here stops the program: a file that
// cannot be written (no space, no permission, a folder that cannot be made) is reported once
// on the message stream, naming it, and the program goes on without it.
#include <filesystem>
#include <ostream>
#include <string>

#include "journal/JournalStore.h"

namespace cuchilla {

class FileJournalStore final : public JournalStore {
 public:
  // Nothing is opened or made yet: the journal (and its folder) when the first key is
  // appended, the record's folder when the first record is saved. A journal to resume is
  // read first, and is not made when it is missing.
  FileJournalStore(std::filesystem::path journal, std::filesystem::path record,
                   std::ostream& messages);
  ~FileJournalStore() override;
  FileJournalStore(const FileJournalStore&) = delete;
  FileJournalStore& operator=(const FileJournalStore&) = delete;

  std::string name() const override { return journal_.string(); }
  std::optional<std::string> readKeys() override;
  void appendKeys(std::string_view text, bool durable) override;
  // Keeps the damaged text as JOURNAL.damaged, then replaces the journal through a temporary
  // file and goes on appending to the new one.
  std::optional<std::string> repairKeys(std::string_view text) override;
  // Writes a temporary file beside the record, flushes it to the disk and renames it into
  // place.
  void saveRecord(std::string_view json) override;

  const std::filesystem::path& journal() const { return journal_; }
  const std::filesystem::path& record() const { return record_; }

 private:
  void openJournal();
  void journalFailed(const std::string& reason);
  void recordFailed(const std::string& reason);

  std::filesystem::path journal_;
  std::filesystem::path record_;
  std::ostream& messages_;
  int fd_ = -1;
  bool journalFailed_ = false;
  bool recordFailed_ = false;
};

// Replaces path with text through a temporary file in the same folder: written, flushed to
// the disk, renamed into place. Returns the reason of a failure, or an empty string.
std::string replaceFileDurably(const std::filesystem::path& path, std::string_view text);

}  // namespace cuchilla
