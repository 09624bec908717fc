// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journals and test records kept in a key-value storage (the web page's localStorage),
// under the journal's name:
//
//   cuchilla/journal/NAME          the keys, in the key-script notation: the first piece
//   cuchilla/piece/NAME/N          the keys' piece N (2, 3 ...), each begun when the one
//                                  before holds kPieceBytes
//   cuchilla/pieces/NAME           the number of pieces, once there are more than one
//   cuchilla/journal/NAME.damaged  the text of a damaged journal, before its repair
//   cuchilla/record/NAME           the test record (JSON)
//   cuchilla/ended/NAME            present once the run has ended (nothing to resume)
//   cuchilla/last                  the name of the journal last written
//
// A key is appended to the last piece, so that it costs what a piece costs, whatever the
// journal's length (a storage such as localStorage rewrites a whole entry to append to it).
// A journal stored whole under its first key alone (as all were before pieces) is read as
// one piece, and grows by pieces after it. Reading a journal joins its pieces in order; one
// missing is damage, repaired as damage in the text is.
//
// A journal becomes the last one when a run first appends to it (a new journal's first key,
// or a resumed journal's first key after the replay); at a new journal's first key only the
// newest kKept journals (by name, that is by start time) are kept, the others removed with
// their pieces, damaged text, record and end mark.
#include <cstddef>

#include "journal/JournalCatalog.h"
#include "platform/KeyValueStorage.h"

namespace cuchilla {

class StorageJournalCatalog final : public JournalCatalog {
 public:
  static constexpr std::size_t kKept = 20;
  // A piece takes keys while it holds no more than this (a key's text is a few bytes).
  static constexpr std::size_t kPieceBytes = 8192;

  explicit StorageJournalCatalog(KeyValueStorage& storage) : storage_(storage) {}

  // Also never the name last created, whose run may not have stored a key yet.
  std::string create(std::chrono::system_clock::time_point start) override;
  // A store that reports a refused write once per kind (keys, record) on messages.
  std::unique_ptr<JournalStore> open(const std::string& name, MessageSink messages) override;
  // By name, the newest first.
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

 private:
  class Store;
  Store* open_ = nullptr;  // the store last opened, while it lives
  // A run has appended to journal name for the first time (first: the journal's own first
  // key): it is the last journal now.
  void written(const std::string& name, bool first);
  // Removes journal name's pieces numbered above keep, those beyond the number included.
  void removePieces(const std::string& name, std::size_t keep);

  KeyValueStorage& storage_;
  std::string created_;
};

}  // namespace cuchilla
