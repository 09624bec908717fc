// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal and the test record as two files. Nothing here stops the program once it
// runs: a file that cannot be written (no space, no permission, a folder that cannot be
// made) is reported once on the message stream, naming it, and the program goes on without
// it.
//
// A journal is a log of everything typed, as a shell's history is: journals, records and
// the folders made for them are readable by their owner alone (0600, 0700), whatever the
// umask. A journal or a record that is a symbolic link is never followed: a journal to read
// must be a regular file of at most kMaxKeyScriptBytes, as a key script; a record is
// replaced, link and all. Kept copies (a damaged text, the record before a repair) are
// numbered, never written over an earlier one.
#include <filesystem>
#include <optional>
#include <string>

#include "common/MessageSink.h"
#include "journal/JournalStore.h"
#include "platform/FileLock.h"

namespace cuchilla {

class FileJournalStore final : public JournalStore {
 public:
  // Nothing is opened or made yet: the journal (and its folder) when the first key is
  // appended, the record's folder when the first record is saved. A journal to resume is
  // read first, and is not made when it is missing.
  FileJournalStore(std::filesystem::path journal, std::filesystem::path record,
                   MessageSink messages);
  ~FileJournalStore() override;
  FileJournalStore(const FileJournalStore&) = delete;
  FileJournalStore& operator=(const FileJournalStore&) = delete;

  std::string name() const override { return journal_.string(); }
  // Throws JournalUnreadable naming the journal and the reason (readJournalFile).
  std::optional<std::string> readKeys() override;
  void appendKeys(std::string_view text, bool durable) override;
  // Keeps the damaged text as JOURNAL.damaged (JOURNAL.damaged-2 ... when that exists) and
  // the record as RECORD.before-repair (numbered the same way), then replaces the journal
  // through a temporary file and goes on appending to the new one. When a copy cannot be
  // made, neither the journal nor the record is written again (the replay's record would be
  // the cut journal's, over the one not kept).
  std::optional<std::string> repairKeys(std::string_view text) override;
  // Writes a temporary file beside the record, flushes it to the disk and renames it into
  // place; nothing after a repair that could not keep its copies.
  void saveRecord(std::string_view json) override;

  const std::filesystem::path& journal() const { return journal_; }
  const std::filesystem::path& record() const { return record_; }

 private:
  void openJournal();
  void journalFailed(const std::string& reason);
  std::nullopt_t asideFailed(const std::string& reason);
  void recordFailed(const std::string& reason);

  std::filesystem::path journal_;
  std::filesystem::path record_;
  MessageSink messages_;
  int fd_ = -1;
  std::optional<FileHold> hold_;  // the journal's file, held while fd_ writes it
  bool journalFailed_ = false;
  bool recordFailed_ = false;
  bool recordLeft_ = false;  // not to be replaced: a repair could not keep it aside
};

// The text of the journal file at path: a regular file (a symbolic link is not followed,
// a pipe is not waited on) of at most kMaxKeyScriptBytes. Throws JournalUnreadable naming
// the journal and the reason.
std::string readJournalFile(const std::filesystem::path& path);
// The same checks without reading: throws JournalUnreadable as readJournalFile does.
void checkJournalFile(const std::filesystem::path& path);

// A journal held for a run: by its name (its lock file JOURNAL.lock, platform/FileLock.h, which
// names the run's process) and, once it exists, by the file itself, so that another name of
// the same file (a hard link) is held with it. A store holds the file it makes or replaces
// itself.
struct JournalLock {
  FileLock name;
  std::optional<FileHold> file;
};

// Holds the journal at path for this run. Throws JournalUnreadable, naming the other run's
// process when its lock file says it, when another run holds it (by this name or another).
// Nothing when no lock file can be made there (a folder missing or that cannot be written):
// the store says so at the first key, or the resume that it cannot read the journal.
std::optional<JournalLock> lockJournal(const std::filesystem::path& path);

// Makes folder and the folders above it that are missing, each readable by its owner
// alone. The reason of a failure, or an empty string.
std::string makePrivateFolders(const std::filesystem::path& folder);

}  // namespace cuchilla
