// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journals and test records kept in a key-value storage (the web page's localStorage),
// under the journal's name:
//
//   cuchilla/journal/NAME          the keys, in the key-script notation: the first piece
//   cuchilla/piece/NAME/N          the keys' piece N (2, 3 ...), each begun when the one
//                                  before holds kPieceBytes
//   cuchilla/pieces/NAME           the number of pieces, once there are more than one
//   cuchilla/journal/NAME.damaged  the text of a damaged journal, before its repair (a later
//                                  repair's NAME.damaged-2, -3 ...)
//   cuchilla/record/NAME           the test record (JSON)
//   cuchilla/record/NAME.before-repair  the record as it was before a repair (-2, -3 ...)
//   cuchilla/ended/NAME            present once the run has ended (nothing to resume)
//   cuchilla/started/NAME          the run's start, in milliseconds since 1970 (UTC), written
//                                  with a new journal's first key
//   cuchilla/last                  the name of the journal last written
//
// A key is appended to the last piece, so that it costs what a piece costs, whatever the
// journal's length (a storage such as localStorage rewrites a whole entry to append to it).
// A journal stored whole under its first key alone (as all were before pieces) is read as
// one piece, and grows by pieces after it. Reading a journal joins its pieces in order; one
// missing is damage, repaired as damage in the text is.
//
// A repair keeps the damaged text and the record the replay is about to rebuild aside, each
// under the first numbered key free, never over an earlier copy; a copy the storage refuses
// leaves the journal and the record as they are, and nothing more of either is written. The
// copies are no journals of their own: not listed, and removed with their journal.
//
// A journal becomes the last one when a run first appends to it (a new journal's first key,
// or a resumed journal's first key after the replay); at a new journal's first key only the
// newest kKept journals are kept, the others removed with their pieces, damaged texts, records
// (the one before each repair too), end mark and start. Newest by the stored start, which no
// time zone moves, not by the name, a local time: journals stored without a start (as all were
// once) are older than those with one, and by name among themselves. Never removed: the
// journal being written, and those that other tabs hold (holdElsewhere), whatever their age.
#include <cstddef>
#include <functional>
#include <map>
#include <set>

#include "journal/JournalCatalog.h"
#include "platform/KeyValueStorage.h"

namespace cuchilla {

class StorageJournalCatalog final : public JournalCatalog {
 public:
  static constexpr std::size_t kKept = 20;
  // A piece takes keys while it holds no more than this (a key's text is a few bytes).
  static constexpr std::size_t kPieceBytes = 8192;

  explicit StorageJournalCatalog(KeyValueStorage& storage) : storage_(storage) {}

  // Also never a name this catalogue has handed out before (its run may not have stored a key
  // yet), nor one another tab holds.
  std::string create(std::chrono::system_clock::time_point start) override;
  // A store that reports a refused write once per kind (keys, record) on messages.
  std::unique_ptr<JournalStore> open(const std::string& name, MessageSink messages) override;
  // The newest first, as the journals kept are chosen.
  std::vector<std::string> list() override;
  std::optional<std::string> last() override;
  void markEnded(const std::string& name) override;
  bool ended(const std::string& name) override;

  // The test record of journal name; nothing before its first reduction. The journal's
  // keys, the same. For the journal open in a store, what its run has, including what the
  // storage refused once full (the page offers them as files to download); else what is
  // stored.
  std::optional<std::string> record(const std::string& name);
  std::optional<std::string> keptKeys(const std::string& name);

  // The journals that other tabs of the page hold (their runs write them, or are about to),
  // asked each time a journal is named or room is made: none is handed out as a new
  // journal's name, nor removed to make room.
  using HeldElsewhere = std::function<std::set<std::string>()>;
  void holdElsewhere(HeldElsewhere held) { heldElsewhere_ = std::move(held); }

 private:
  class Store;
  Store* open_ = nullptr;  // the store last opened, while it lives
  // A run has appended to journal name for the first time (first: the journal's own first
  // key): it is the last journal now.
  void written(const std::string& name, bool first);
  // Removes journal name's pieces numbered above keep, those beyond the number included.
  void removePieces(const std::string& name, std::size_t keep);

  KeyValueStorage& storage_;
  std::map<std::string, std::chrono::system_clock::time_point> created_;  // by name, its start
  HeldElsewhere heldElsewhere_ = [] { return std::set<std::string>(); };
};

}  // namespace cuchilla
