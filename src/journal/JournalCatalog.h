// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a device's journals are kept, one per run, and the rules of their names: a new
// journal is named by its run's local start time, 2026-12-24T21-05-33, with -2, -3 ... for a
// second start in the same second. Two catalogues exist: the window's files in the data
// folder (FileJournalCatalog.h) and the page's browser storage (StorageJournalCatalog.h).
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/MessageSink.h"
#include "journal/JournalStore.h"

namespace cuchilla {

class JournalCatalog {
 public:
  virtual ~JournalCatalog() = default;

  // The name of a new journal for a run starting at start, not used by any journal kept.
  virtual std::string create(std::chrono::system_clock::time_point start) = 0;
  // The store of the journal name: its keys and its test record. Failures to write are
  // reported on messages, once per kind, and the program goes on.
  virtual std::unique_ptr<JournalStore> open(const std::string& name, MessageSink messages) = 0;
  // The journals that hold keys, the last written first. (A run closed before its first key
  // leaves none, or an empty one: nothing to list or resume.)
  virtual std::vector<std::string> list() = 0;
  // The journal last written that holds keys; nothing when there is none.
  virtual std::optional<std::string> last() = 0;
  // The run of journal name has ended with the program (menu choice 5, or a fatal error's
  // report): nothing is left to resume.
  virtual void markEnded(const std::string& name) = 0;
  // Whether journal name has been marked ended.
  virtual bool ended(const std::string& name) = 0;
};

}  // namespace cuchilla
