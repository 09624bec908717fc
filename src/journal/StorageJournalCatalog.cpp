// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/StorageJournalCatalog.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "common/NumberedName.h"
#include "common/TimeName.h"

namespace cuchilla {

namespace {

const std::string kJournals = "cuchilla/journal/";
const std::string kPieces = "cuchilla/piece/";
const std::string kCounts = "cuchilla/pieces/";
const std::string kRecords = "cuchilla/record/";
const std::string kEnded = "cuchilla/ended/";
const std::string kStarted = "cuchilla/started/";
const std::string kLast = "cuchilla/last";
const std::string kDamaged = ".damaged";
const std::string kBeforeRepair = ".before-repair";

// The key of journal name's piece number (the first is the journal's own key).
std::string pieceKey(const std::string& name, std::size_t number) {
  return number == 1 ? kJournals + name : kPieces + name + "/" + std::to_string(number);
}

// text as a number in decimal digits alone; nothing for anything else.
std::optional<std::size_t> decimal(std::string_view text) {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// The journal whose copy kept aside name is (JOURNAL + suffix, then JOURNAL + suffix + "-2",
// "-3" ...); nothing for any other name.
std::optional<std::string> asideOf(std::string_view name, std::string_view suffix) {
  const std::size_t at = name.rfind(suffix);
  if (at == std::string_view::npos || !numberOfName(name.substr(at), suffix)) return std::nullopt;
  return std::string(name.substr(0, at));
}

// Whether key, under the journals' prefix, is a journal's own (not a damaged text kept aside).
bool isJournalKey(std::string_view key) {
  return !asideOf(key.substr(kJournals.size()), kDamaged);
}

// key, or key-2, key-3 ...: the first that holds nothing, for a copy never written over another.
std::string firstFree(KeyValueStorage& storage, const std::string& key) {
  std::string candidate = key;
  for (int n = 2; storage.get(candidate); ++n) candidate = numberedName(key, n);
  return candidate;
}

// Removes the copies of journal name kept aside under prefix + name + suffix (numbered or not).
void removeAside(KeyValueStorage& storage, const std::string& prefix, const std::string& name,
                 const std::string& suffix) {
  for (const std::string& key : storage.keys(prefix + name + suffix)) {
    if (asideOf(std::string_view(key).substr(prefix.size()), suffix) == name) storage.remove(key);
  }
}

// The keys of journal name's pieces numbered above `above`, by number, whatever the journal's
// number of pieces says (pieces beyond it included).
std::map<std::size_t, std::string> piecesAbove(KeyValueStorage& storage, const std::string& name,
                                               std::size_t above) {
  const std::string prefix = kPieces + name + "/";
  std::map<std::size_t, std::string> pieces;
  for (std::string& key : storage.keys(prefix)) {
    const std::optional<std::size_t> number = decimal(std::string_view(key).substr(prefix.size()));
    if (number && *number > above) pieces.emplace(*number, std::move(key));
  }
  return pieces;
}

// A journal as the storage holds it.
struct StoredText {
  std::vector<std::string> pieces;     // in order, up to the first one missing
  std::optional<std::string> missing;  // what is missing, as the damage is said
  std::string after;                   // the pieces found after the one missing, joined

  std::string text() const {
    std::size_t bytes = 0;
    for (const std::string& piece : pieces) bytes += piece.size();
    std::string text;
    text.reserve(bytes + after.size());
    for (const std::string& piece : pieces) text += piece;
    return text;
  }
  // Every piece found, in order: the text kept aside from a damaged journal.
  std::string found() const { return text() + after; }
};

// Journal name's pieces; nothing when the journal is not stored.
std::optional<StoredText> readStored(KeyValueStorage& storage, const std::string& name) {
  std::optional<std::string> first = storage.get(kJournals + name);
  if (!first) return std::nullopt;
  StoredText stored;
  stored.pieces.push_back(std::move(*first));
  std::size_t count = 1;
  if (const std::optional<std::string> counted = storage.get(kCounts + name)) {
    const std::optional<std::size_t> number = decimal(*counted);
    if (number && *number >= 2)
      count = *number;
    else
      stored.missing = "el número de sus partes no se lee en " + kCounts + name;
  }
  for (std::size_t number = 2; !stored.missing && number <= count; ++number) {
    if (std::optional<std::string> piece = storage.get(pieceKey(name, number))) {
      stored.pieces.push_back(std::move(*piece));
    } else {
      stored.missing = "falta la parte " + std::to_string(number) + " de " + std::to_string(count) +
                       ", " + pieceKey(name, number);
    }
  }
  if (stored.missing) {
    // The pieces beyond the gap, by number, are kept with the damaged text.
    for (const auto& [number, key] : piecesAbove(storage, name, stored.pieces.size())) {
      if (const std::optional<std::string> piece = storage.get(key)) stored.after += *piece;
    }
  }
  return stored;
}

// The names of journals, the oldest first: by the start stored with each, those stored
// without one before those with one, by name among themselves (and at the same start).
std::vector<std::string> oldestFirst(KeyValueStorage& storage, std::vector<std::string> names) {
  std::vector<std::pair<std::optional<std::size_t>, std::string>> aged;
  for (std::string& name : names)
    aged.emplace_back(decimal(storage.get(kStarted + name).value_or("")), std::move(name));
  std::sort(aged.begin(), aged.end());  // nothing before any number
  names.clear();
  for (auto& [start, name] : aged) names.push_back(std::move(name));
  return names;
}

}  // namespace

// A journal and its record in the storage. Storage that refuses a write is reported once
// per kind, and nothing more of that kind is written: a journal with a gap would replay
// wrongly.
class StorageJournalCatalog::Store final : public JournalStore {
 public:
  Store(StorageJournalCatalog& catalog, std::string name, MessageSink messages)
      : catalog_(catalog), storage_(catalog.storage_), name_(std::move(name)), messages_(messages) {
    if (const std::optional<StoredText> stored = readStored(storage_, name_)) {
      keys_ = stored->found();
      pieces_ = stored->pieces.size();
      lastBytes_ = stored->pieces.back().size();
      stored_ = true;
    }
    catalog_.open_ = this;
  }
  ~Store() override {
    if (catalog_.open_ == this) catalog_.open_ = nullptr;
  }

  std::string name() const override { return name_; }
  std::optional<std::string> readKeys() override {
    const std::optional<StoredText> stored = readStored(storage_, name_);
    if (!stored) return std::nullopt;
    return stored->text();
  }
  std::optional<StoredKeys> readJournal() override {
    const std::optional<StoredText> stored = readStored(storage_, name_);
    if (!stored) return std::nullopt;
    return StoredKeys{stored->text(), stored->missing};
  }
  void appendKeys(std::string_view text, bool) override {
    // Every key is kept here too, so that a journal the storage refuses can still be had
    // whole (keptKeys); the storage writes through at once: nothing more to flush.
    if (!keys_) keys_.emplace();
    keys_->append(text);
    if (keysFailed_) return;
    if (!store(text)) {
      failed(keysFailed_, "las teclas del diario");
    } else if (!written_) {
      // The journal written last is the last one, a resumed journal appended to as well
      // as a new one (as the window's files go by their time of writing).
      written_ = true;
      catalog_.written(name_, !stored_);
      stored_ = true;
    }
  }
  std::optional<std::string> repairKeys(std::string_view text) override {
    const std::optional<StoredText> stored = readStored(storage_, name_);
    const std::vector<std::string> pieces =
        stored ? stored->pieces : std::vector<std::string>{std::string()};
    // The pieces that hold the start of text stay as they are; the first that does not (or
    // the last) is replaced by the rest of text, and the pieces after it go.
    std::size_t keep = 0;
    std::size_t offset = 0;
    while (keep + 1 < pieces.size() && offset + pieces[keep].size() < text.size() &&
           text.compare(offset, pieces[keep].size(), pieces[keep]) == 0) {
      offset += pieces[keep].size();
      ++keep;
    }
    const std::size_t count = keep + 1;
    const std::string_view rest = text.substr(offset);
    keys_ = std::string(text);
    // The damaged text and the record the replay is about to rebuild, each kept under a new
    // key first: a second repair keeps its own copies beside the first's. A refusal leaves
    // the journal and the record as they are, and nothing more is written to either (the
    // record would be the cut replay's, over the one that could not be kept).
    const std::string damaged = firstFree(storage_, kJournals + name_ + kDamaged);
    if (!storage_.set(damaged, stored ? stored->found() : "")) {
      return asideFailed("el texto dañado", damaged);
    }
    std::string kept = damaged;
    if (const std::optional<std::string> record = storage_.get(kRecords + name_)) {
      const std::string before = firstFree(storage_, kRecords + name_ + kBeforeRepair);
      if (!storage_.set(before, *record)) return asideFailed("el registro anterior", before);
      kept += " y el registro anterior en " + before;
    }
    // The number of pieces comes down before the pieces after it go: a refusal leaves the
    // journal as it was, or shorter and still damaged, never with a gap.
    if (count == 1) {
      storage_.remove(kCounts + name_);
    } else if (!storage_.set(kCounts + name_, std::to_string(count))) {
      return repairFailed();
    }
    catalog_.removePieces(name_, count);
    if (!storage_.set(pieceKey(name_, count), rest)) return repairFailed();
    pieces_ = count;
    lastBytes_ = rest.size();
    return kept;
  }
  void saveRecord(std::string_view json) override {
    record_ = std::string(json);
    if (!recordFailed_ && !storage_.set(kRecords + name_, json))
      failed(recordFailed_, "el registro de la prueba");
  }

  const std::optional<std::string>& keys() const { return keys_; }
  const std::optional<std::string>& record() const { return record_; }

 private:
  // Appends text to the last piece, or to a new one when it would hold more than
  // kPieceBytes; false when the storage refuses, the journal then as it was.
  bool store(std::string_view text) {
    if (lastBytes_ == 0 || lastBytes_ + text.size() <= kPieceBytes) {
      if (!storage_.append(pieceKey(name_, pieces_), text)) return false;
      lastBytes_ += text.size();
      return true;
    }
    // The new piece before its number: a piece not counted is no part of the journal.
    const std::string piece = pieceKey(name_, pieces_ + 1);
    if (!storage_.set(piece, text)) return false;
    if (!storage_.set(kCounts + name_, std::to_string(pieces_ + 1))) {
      storage_.remove(piece);
      return false;
    }
    ++pieces_;
    lastBytes_ = text.size();
    return true;
  }
  std::optional<std::string> repairFailed() {
    failed(keysFailed_, "el diario reparado");
    return std::nullopt;
  }
  std::optional<std::string> asideFailed(const char* what, const std::string& key) {
    keysFailed_ = true;
    recordFailed_ = true;
    messages_(std::string("cuchilla: el almacenamiento del navegador no admite guardar aparte ") +
              what + " en " + key + ": el diario " + name_ +
              " no se repara, y no se guardan más sus teclas ni su registro\n");
    return std::nullopt;
  }
  void failed(bool& flag, const char* what) {
    flag = true;
    messages_(std::string("cuchilla: el almacenamiento del navegador no admite ") + what + " de " +
              name_ + ": no se guardan más\n");
  }

  StorageJournalCatalog& catalog_;
  KeyValueStorage& storage_;
  std::string name_;
  MessageSink messages_;
  std::optional<std::string> keys_;    // the journal as the run has it, stored or not
  std::optional<std::string> record_;  // the record last saved, stored or not
  std::size_t pieces_ = 1;             // the journal's pieces in the storage
  std::size_t lastBytes_ = 0;          // the bytes of the last of them
  bool stored_ = false;                // whether the journal is in the storage
  bool written_ = false;               // whether this store has appended to it
  bool keysFailed_ = false;
  bool recordFailed_ = false;
};

std::string StorageJournalCatalog::create(std::chrono::system_clock::time_point start) {
  const std::string base = startTimeName(start);
  std::string name = base;
  const std::set<std::string> held = heldElsewhere_();
  // (A number of pieces left without its journal would be taken as the new journal's.)
  for (int n = 2; storage_.get(kJournals + name) || storage_.get(kCounts + name) ||
                  created_.contains(name) || held.contains(name);
       ++n)
    name = numberedName(base, n);
  created_.emplace(name, start);
  return name;
}

std::unique_ptr<JournalStore> StorageJournalCatalog::open(const std::string& name,
                                                          MessageSink messages) {
  return std::make_unique<Store>(*this, name, messages);
}

std::vector<std::string> StorageJournalCatalog::list() {
  std::vector<std::string> names;
  for (const std::string& key : storage_.keys(kJournals)) {
    if (!isJournalKey(key)) continue;
    std::string name = key.substr(kJournals.size());
    if (!storage_.get(key).value_or("").empty()) names.push_back(std::move(name));
  }
  names = oldestFirst(storage_, std::move(names));
  std::reverse(names.begin(), names.end());
  return names;
}

std::optional<std::string> StorageJournalCatalog::last() {
  std::optional<std::string> name = storage_.get(kLast);
  if (!name || storage_.get(kJournals + *name).value_or("").empty()) return std::nullopt;
  return name;
}

void StorageJournalCatalog::markEnded(const std::string& name) {
  storage_.set(kEnded + name, "1");
}

bool StorageJournalCatalog::ended(const std::string& name) {
  return storage_.get(kEnded + name).has_value();
}

std::optional<std::string> StorageJournalCatalog::record(const std::string& name) {
  if (open_ != nullptr && open_->name() == name && open_->record()) return open_->record();
  return storage_.get(kRecords + name);
}

std::optional<std::string> StorageJournalCatalog::keptKeys(const std::string& name) {
  if (open_ != nullptr && open_->name() == name) return open_->keys();
  const std::optional<StoredText> stored = readStored(storage_, name);
  if (!stored) return std::nullopt;
  return stored->found();
}

void StorageJournalCatalog::written(const std::string& name, bool first) {
  storage_.set(kLast, name);
  if (!first) return;
  if (const auto created = created_.find(name); created != created_.end()) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(created->second.time_since_epoch());
    storage_.set(kStarted + name, std::to_string(milliseconds.count()));
  }
  std::vector<std::string> names;
  for (const std::string& key : storage_.keys(kJournals)) {
    if (isJournalKey(key)) names.push_back(key.substr(kJournals.size()));
  }
  if (names.size() <= kKept) return;
  std::size_t extra = names.size() - kKept;
  const std::set<std::string> held = heldElsewhere_();
  for (const std::string& old : oldestFirst(storage_, std::move(names))) {
    if (extra == 0) break;
    // The journal being written, and those other tabs write, stay whatever their age.
    if (old == name || (open_ != nullptr && open_->name() == old) || held.contains(old)) continue;
    --extra;
    for (const std::string& key :
         {kJournals + old, kCounts + old, kRecords + old, kEnded + old, kStarted + old})
      storage_.remove(key);
    removePieces(old, 1);
    removeAside(storage_, kJournals, old, kDamaged);
    removeAside(storage_, kRecords, old, kBeforeRepair);
  }
}

void StorageJournalCatalog::removePieces(const std::string& name, std::size_t keep) {
  for (const auto& [number, key] : piecesAbove(storage_, name, keep)) storage_.remove(key);
}

}  // namespace cuchilla
