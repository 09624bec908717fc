// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's journals and records as files in the data folder ($XDG_DATA_HOME/cuchilla,
// else ~/.local/share/cuchilla):
//
//   journal/START.keys    one journal per run, START its start time, 2026-12-24T21-05-33
//   records/START.json    the test record of that journal
//
// A journal kept elsewhere (the headless run's --journal FILE) has its record beside it as
// FILE.json. The last written journal is the one the file system says was written last.
// A file journal is never marked ended: its keys say whether its run ended, which a replay
// of them finds (app/JournalList.h).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "journal/JournalCatalog.h"

namespace cuchilla {

class FileJournalCatalog final : public JournalCatalog {
 public:
  // The catalogue of the data folder data.
  explicit FileJournalCatalog(std::filesystem::path data);

  // The data folder from the environment; nothing when neither XDG_DATA_HOME (an absolute
  // path) nor HOME is set.
  static std::optional<std::filesystem::path> dataFolder();

  // Creates journal/START.keys (or START-2.keys, and so on, when a run started in the same
  // second) empty and readable by its owner alone, when it can be made; any other failure is
  // the store's to report when it opens the file. Throws JournalUnreadable when all
  // kMaxJournalsPerSecond names of that second are taken.
  static constexpr int kMaxJournalsPerSecond = 1000;
  std::string create(std::chrono::system_clock::time_point start) override;
  std::unique_ptr<JournalStore> open(const std::string& name, MessageSink messages) override;
  std::vector<std::string> list() override;
  std::optional<std::string> last() override;
  void markEnded(const std::string&) override {}
  bool ended(const std::string&) override { return false; }

  const std::filesystem::path& folder() const { return folder_; }  // journal/
  std::filesystem::path journalPath(const std::string& name) const;
  std::filesystem::path recordPath(const std::string& name) const;
  // The name of the journal at path: its file name without .keys.
  static std::string nameOf(const std::filesystem::path& journal);

 private:
  std::filesystem::path data_;
  std::filesystem::path folder_;
};

// The record of a journal: records/NAME.json for one in the data folder's journal/ folder,
// else the journal's path with ".json" added.
std::filesystem::path recordPathFor(const std::filesystem::path& journal,
                                    const std::optional<std::filesystem::path>& data);

}  // namespace cuchilla
