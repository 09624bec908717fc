// SPDX-License-Identifier: GPL-3.0-or-later
// The journal catalogues: the names of new journals, the last one, the end mark, the list
// and what a key-value storage keeps (the web page's layout, which stored journals rely on).
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "journal/FileJournalCatalog.h"
#include "journal/JournalRun.h"
#include "journal/StorageJournalCatalog.h"
#include "platform/NullDevice.h"
#include "support/Run.h"

namespace cuchilla {
namespace {

using testing::readFile;
using testing::testOutDir;

// A storage in memory, as the browser's is one; refuses every write once full, and a write
// to a key refused names. Counts what a write costs the browser's: the bytes handed over,
// and the bytes of the entries written (localStorage rewrites a whole entry to append).
class MemoryStorage final : public KeyValueStorage {
 public:
  std::optional<std::string> get(std::string_view key) override {
    const auto found = entries.find(std::string(key));
    if (found == entries.end()) return std::nullopt;
    return found->second;
  }
  bool set(std::string_view key, std::string_view value) override {
    handedBytes += value.size();
    if (refuses(key)) return false;
    entries[std::string(key)] = value;
    rewrittenBytes += value.size();
    return true;
  }
  bool append(std::string_view key, std::string_view text) override {
    handedBytes += text.size();
    if (refuses(key)) return false;
    rewrittenBytes += (entries[std::string(key)] += text).size();
    return true;
  }
  void remove(std::string_view key) override { entries.erase(std::string(key)); }
  std::vector<std::string> keys(std::string_view prefix) override {
    std::vector<std::string> found;
    for (const auto& [key, value] : entries)
      if (key.starts_with(prefix)) found.push_back(key);
    return found;
  }
  bool refuses(std::string_view key) const { return full || refused.contains(std::string(key)); }

  std::map<std::string, std::string> entries;
  bool full = false;
  std::set<std::string> refused;
  std::size_t handedBytes = 0;     // from the program to the storage: keys, never the journal
  std::size_t rewrittenBytes = 0;  // of the entries the storage wrote
};

// Journal name's pieces as stored, in order of their number (the journal's own key first).
std::vector<std::string> piecesOf(const MemoryStorage& storage, const std::string& name) {
  std::vector<std::string> pieces;
  std::map<int, std::string> numbered;
  for (const auto& [key, value] : storage.entries) {
    if (key == "cuchilla/journal/" + name) pieces.insert(pieces.begin(), value);
    const std::string prefix = "cuchilla/piece/" + name + "/";
    if (key.starts_with(prefix)) numbered[std::stoi(key.substr(prefix.size()))] = value;
  }
  for (const auto& [number, piece] : numbered) pieces.push_back(piece);
  return pieces;
}

// The journal as a resume reads it, through a catalogue of its own: its text, and nothing
// missing.
std::string resumed(MemoryStorage& storage, const std::string& name) {
  StorageJournalCatalog catalog(storage);
  std::ostringstream messages;
  const std::optional<StoredKeys> stored = catalog.open(name, messages)->readJournal();
  EXPECT_TRUE(stored.has_value());
  if (!stored) return "";
  EXPECT_EQ(stored->missing, std::nullopt) << name;
  return stored->text;
}

// Whether what is stored of journal name is its pieces counted and nothing else: a number
// only where there are pieces after the first, and no piece beyond it.
::testing::AssertionResult piecesCounted(const MemoryStorage& storage, const std::string& name) {
  const auto count = storage.entries.find("cuchilla/pieces/" + name);
  const std::size_t counted = count == storage.entries.end() ? 1 : std::stoul(count->second);
  const std::size_t pieces = piecesOf(storage, name).size();
  if (pieces == counted && (counted > 1) == (count != storage.entries.end()))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << pieces << " pieces stored, " << counted << " counted";
}

// The keys of a journal that reaches the diameter prompt, then a digit and its erasure
// pairs times: one text each, as the journal's device hands them over.
std::vector<std::string> longJournal(int pairs) {
  std::vector<std::string> keys = {"\n", "2", "0", "0", "\n"};
  for (int n = 0; n < pairs; ++n) keys.insert(keys.end(), {"1", "{Backspace}"});
  return keys;
}

// Parts from..to of parts, joined.
std::string joined(const std::vector<std::string>& parts, std::size_t from = 0,
                   std::size_t to = SIZE_MAX) {
  std::string text;
  for (std::size_t i = from; i < to && i < parts.size(); ++i) text += parts[i];
  return text;
}

// 2026-12-24 21:05:33 local time, plus seconds.
std::chrono::system_clock::time_point evening(int seconds = 0) {
  std::tm local{};
  local.tm_year = 126;
  local.tm_mon = 11;
  local.tm_mday = 24;
  local.tm_hour = 21;
  local.tm_min = 5;
  local.tm_sec = 33 + seconds;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

long long millisecondsOf(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

TEST(StorageJournalCatalog, NamesKeysLastAndEndAsThePageStoresThem) {
  MemoryStorage storage;
  StorageJournalCatalog catalog(storage);
  std::ostringstream messages;
  const std::string first = catalog.create(evening());
  EXPECT_EQ(first, "2026-12-24T21-05-33");
  // A name created and not yet stored is not given again; a stored one neither.
  EXPECT_EQ(catalog.create(evening()), "2026-12-24T21-05-33-2");
  EXPECT_EQ(catalog.last(), std::nullopt);
  auto store = catalog.open(first, messages);
  store->appendKeys("\n200", true);
  store->appendKeys("\n", true);
  store->saveRecord("{}\n");
  EXPECT_EQ(catalog.last(), first);
  EXPECT_FALSE(catalog.ended(first));
  catalog.markEnded(first);
  EXPECT_TRUE(catalog.ended(first));
  EXPECT_EQ(catalog.record(first), "{}\n");
  EXPECT_EQ(catalog.create(evening()), "2026-12-24T21-05-33-3");
  EXPECT_EQ(storage.entries,
            (std::map<std::string, std::string>{
                {"cuchilla/journal/2026-12-24T21-05-33", "\n200\n"},
                {"cuchilla/record/2026-12-24T21-05-33", "{}\n"},
                {"cuchilla/ended/2026-12-24T21-05-33", "1"},
                {"cuchilla/started/2026-12-24T21-05-33", std::to_string(millisecondsOf(evening()))},
                {"cuchilla/last", "2026-12-24T21-05-33"}}));
  EXPECT_EQ(messages.str(), "");
}

TEST(StorageJournalCatalog, ARepairKeepsTheDamagedTextAndTheListSkipsItAndEmptyJournals) {
  MemoryStorage storage;
  storage.entries = {{"cuchilla/journal/a", "1{Ba"}, {"cuchilla/journal/c", ""}};
  StorageJournalCatalog catalog(storage);
  std::ostringstream messages;
  EXPECT_EQ(catalog.open("a", messages)->repairKeys("1"), "cuchilla/journal/a.damaged");
  catalog.open("b", messages)->appendKeys("2", true);
  EXPECT_EQ(storage.entries["cuchilla/journal/a"], "1");
  EXPECT_EQ(storage.entries["cuchilla/journal/a.damaged"], "1{Ba");
  EXPECT_EQ(catalog.list(), (std::vector<std::string>{"b", "a"}));
  // A resumed journal appended to is the last written, as a window's file would be.
  catalog.open("a", messages)->appendKeys("3", true);
  EXPECT_EQ(catalog.last(), "a");
  EXPECT_EQ(storage.entries["cuchilla/journal/a"], "13");
}

TEST(StorageJournalCatalog, KeepsTheNewestJournalsWhenANewOneTakesItsFirstKey) {
  MemoryStorage storage;
  StorageJournalCatalog catalog(storage);
  std::ostringstream messages;
  const auto nameOf = [](int n) { return "2026-12-" + std::to_string(10 + n); };
  for (int n = 0; n < int(StorageJournalCatalog::kKept); ++n) {
    catalog.open(nameOf(n), messages)->appendKeys("1", true);
    catalog.markEnded(nameOf(n));
  }
  // The oldest in pieces, one of them beyond the number (as a piece whose number was never
  // written would be).
  {
    auto store = catalog.open(nameOf(0), messages);
    for (const std::string& key : longJournal(1000)) store->appendKeys(key, true);
  }
  ASSERT_EQ(piecesOf(storage, nameOf(0)).size(), 2u);
  storage.entries["cuchilla/piece/" + nameOf(0) + "/3"] = "1";
  storage.entries["cuchilla/journal/" + nameOf(0) + ".damaged"] = "1{";
  storage.entries["cuchilla/record/" + nameOf(0)] = "{}";
  EXPECT_EQ(catalog.list().size(), StorageJournalCatalog::kKept);
  catalog.open("2026-12-99", messages)->appendKeys("1", true);
  const std::vector<std::string> names = catalog.list();
  ASSERT_EQ(names.size(), StorageJournalCatalog::kKept);
  EXPECT_EQ(names.front(), "2026-12-99");
  EXPECT_EQ(names.back(), nameOf(1));
  for (const auto& [key, value] : storage.entries)
    EXPECT_EQ(key.find(nameOf(0)), std::string::npos) << key;
}

// The journals kept are the newest by their stored start, which a time zone does not move: a
// journal started now under a name of a zone behind (its name older than every other's) is
// no candidate to go, nor is one another tab holds; journals stored without a start are the
// oldest, by name.
TEST(StorageJournalCatalog, TheJournalsKeptAreTheNewestByTheirStartNeverOneBeingWritten) {
  // A day of runs in a zone ahead: names late in the evening, starts an hour apart before now.
  const auto now = evening();
  const auto nameOf = [](int n) {
    return "2026-12-25T0" + std::to_string(n % 10) + "-" + std::to_string(10 + n) + "-00";
  };
  const struct {
    const char* what;
    std::set<std::string> heldElsewhere;
    int untimed;  // of the journals stored, how many have no start (the first ones by name)
    std::vector<int> gone;
  } cases[] = {
      {"the oldest by start goes", {}, 0, {19}},
      {"one another tab holds stays", {nameOf(19)}, 0, {18}},
      {"those without a start go first", {}, 2, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    for (int n = 0; n < int(StorageJournalCatalog::kKept); ++n) {
      storage.entries["cuchilla/journal/" + nameOf(n)] = "1";
      if (n >= c.untimed) {
        // The later the name, the earlier the start.
        storage.entries["cuchilla/started/" + nameOf(n)] =
            std::to_string(millisecondsOf(now - std::chrono::hours(n + 1)));
      }
    }
    StorageJournalCatalog catalog(storage);
    catalog.holdElsewhere([&] { return c.heldElsewhere; });
    std::ostringstream messages;
    const std::string name = catalog.create(now);
    EXPECT_LT(name, nameOf(0));
    auto store = catalog.open(name, messages);
    store->appendKeys("\n", true);
    store->appendKeys("200", true);
    EXPECT_EQ(resumed(storage, name), "\n200");
    // Newest first: the new journal, those with a start (later names, earlier starts), then
    // those without, by name.
    const auto kept = [&](int n) {
      return std::find(c.gone.begin(), c.gone.end(), n) == c.gone.end();
    };
    std::vector<std::string> expected;
    for (int n = c.untimed; n < int(StorageJournalCatalog::kKept); ++n)
      if (kept(n)) expected.push_back(nameOf(n));
    for (int n = c.untimed - 1; n >= 0; --n)
      if (kept(n)) expected.push_back(nameOf(n));
    expected.insert(expected.begin(), name);
    EXPECT_EQ(catalog.list(), expected);
    for (const int n : c.gone) {
      for (const auto& [key, value] : storage.entries)
        EXPECT_EQ(key.find(nameOf(n)), std::string::npos) << key;
    }
  }
}

// A journal written with no start of its own (named elsewhere) is still not removed to make
// room for itself, though its name is the oldest.
TEST(StorageJournalCatalog, AJournalIsNotRemovedByItsOwnFirstKey) {
  MemoryStorage storage;
  for (int n = 0; n < int(StorageJournalCatalog::kKept); ++n)
    storage.entries["cuchilla/journal/2026-12-" + std::to_string(10 + n)] = "1";
  StorageJournalCatalog catalog(storage);
  std::ostringstream messages;
  auto store = catalog.open("2025-01-01", messages);
  store->appendKeys("\n", true);
  store->appendKeys("200", true);
  EXPECT_EQ(resumed(storage, "2025-01-01"), "\n200");
  EXPECT_FALSE(storage.entries.contains("cuchilla/journal/2026-12-10"));
  EXPECT_EQ(catalog.list().size(), StorageJournalCatalog::kKept);
}

// A name another tab holds (its run has not stored a key yet) is not handed out.
TEST(StorageJournalCatalog, ANameAnotherTabHoldsIsNotHandedOut) {
  MemoryStorage storage;
  StorageJournalCatalog catalog(storage);
  // Asked each time: the other tabs' journals change.
  std::set<std::string> held = {"2026-12-24T21-05-33", "2026-12-24T21-05-33-2"};
  catalog.holdElsewhere([&] { return held; });
  EXPECT_EQ(catalog.create(evening()), "2026-12-24T21-05-33-3");
  held.clear();
  EXPECT_EQ(catalog.create(evening()), "2026-12-24T21-05-33");
}

TEST(StorageJournalCatalog, ARefusedWriteIsSaidOncePerKindAndNothingMoreIsWritten) {
  MemoryStorage storage;
  StorageJournalCatalog catalog(storage);
  std::ostringstream messages;
  auto store = catalog.open("n", messages);
  store->appendKeys("1", true);
  storage.full = true;
  store->appendKeys("2", true);
  store->saveRecord("{}");
  storage.full = false;
  store->appendKeys("3", true);
  store->saveRecord("{}");
  EXPECT_EQ(storage.entries["cuchilla/journal/n"], "1");
  EXPECT_EQ(messages.str(),
            "cuchilla: el almacenamiento del navegador no admite las teclas del diario de n: no "
            "se guardan más\n"
            "cuchilla: el almacenamiento del navegador no admite el registro de la prueba de n: "
            "no se guardan más\n");
}

// Journals of every length, new or stored under their own key alone (as every journal was
// before pieces), typed to in one run or over several (each a resume, the catalogue anew):
// read back whole, each key costing a piece at most, whatever the journal's length.
TEST(StorageJournalCatalog, KeysAppendedAcrossPiecesReadBackWhole) {
  const std::size_t piece = StorageJournalCatalog::kPieceBytes;
  const std::vector<std::string> pairs = longJournal(3000);  // 36 KB: five pieces
  struct Case {
    const char* what;
    std::optional<std::string> stored;  // under the journal's key before the runs
    std::vector<std::string> keys;
    std::vector<std::size_t> runs;  // the keys each run types, in turn
    std::size_t pieces;             // stored at the end
  };
  const Case cases[] = {
      {"a new journal in one run", std::nullopt, pairs, {pairs.size()}, 5},
      {"a new journal over three runs", std::nullopt, pairs, {1, 3000, 3004}, 5},
      {"a piece filled to the byte",
       std::nullopt,
       std::vector<std::string>(piece + 1, "1"),
       {piece, 1},
       2},
      {"a short journal of one key", "\n200\n", pairs, {pairs.size()}, 5},
      {"a journal of 4.5 MB of one key",
       std::string(4'500'000, '1'),
       std::vector(40, std::string("2")),
       {20, 20},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::accumulate(c.runs.begin(), c.runs.end(), std::size_t{0}), c.keys.size());
    MemoryStorage storage;
    if (c.stored) storage.entries["cuchilla/journal/n"] = *c.stored;
    std::ostringstream messages;
    std::size_t from = 0;
    for (const std::size_t count : c.runs) {
      StorageJournalCatalog catalog(storage);
      auto store = catalog.open("n", messages);
      for (std::size_t i = from; i < from + count; ++i) store->appendKeys(c.keys[i], true);
      from += count;
    }
    const std::string whole = c.stored.value_or("") + joined(c.keys);
    EXPECT_EQ(resumed(storage, "n"), whole);
    EXPECT_EQ(StorageJournalCatalog(storage).keptKeys("n"), whole);
    // The pieces: the stored text left as it was, every other one within its bound, the
    // last written at a key's full length.
    const std::vector<std::string> pieces = piecesOf(storage, "n");
    EXPECT_EQ(pieces.size(), c.pieces);
    EXPECT_TRUE(piecesCounted(storage, "n"));
    const bool storedLong = c.stored && c.stored->size() > piece;
    if (storedLong) {
      EXPECT_EQ(pieces.front(), *c.stored);
    }
    for (std::size_t i = storedLong ? 1 : 0; i < pieces.size(); ++i)
      EXPECT_LE(pieces[i].size(), piece) << i;
    // Each key hands over its text (and a piece's number now and then, the name of the last
    // journal at a run's first), and has the storage write a piece, never the journal.
    EXPECT_EQ(storage.handedBytes, joined(c.keys).size() + c.pieces - 1 + c.runs.size());
    EXPECT_LE(storage.rewrittenBytes, c.keys.size() * (piece + 1) + 1);
    // Listed as one journal, its pieces none.
    EXPECT_EQ(StorageJournalCatalog(storage).list(), std::vector<std::string>{"n"});
    EXPECT_EQ(messages.str(), "");
  }
}

// A piece missing (the storage's entry removed), its number unreadable, or damage inside a
// piece: the journal resumes up to its last complete key before the damage, said as damage
// in a text is; every piece found is kept aside, and the pieces after the damage go.
TEST(StorageJournalCatalog, DamagedPiecesResumeUpToTheDamageAndAreKeptAside) {
  const std::vector<std::string> keys = longJournal(3000);
  MemoryStorage typed;  // a journal of five pieces, as a run types it
  {
    StorageJournalCatalog catalog(typed);
    std::ostringstream messages;
    auto store = catalog.open("n", messages);
    for (const std::string& key : keys) store->appendKeys(key, true);
  }
  const std::vector<std::string> pieces = piecesOf(typed, "n");
  ASSERT_EQ(pieces.size(), 5u);
  struct Case {
    const char* what;
    std::function<void(MemoryStorage&)> damage;
    std::string said;
    std::string repaired;
  };
  const Case cases[] = {
      {"a middle piece missing", [](MemoryStorage& s) { s.entries.erase("cuchilla/piece/n/3"); },
       "falta la parte 3 de 5, cuchilla/piece/n/3", joined(pieces, 0, 2)},
      {"the last piece missing", [](MemoryStorage& s) { s.entries.erase("cuchilla/piece/n/5"); },
       "falta la parte 5 de 5, cuchilla/piece/n/5", joined(pieces, 0, 4)},
      {"the number counting too many",
       [](MemoryStorage& s) { s.entries["cuchilla/pieces/n"] = "99"; },
       "falta la parte 6 de 99, cuchilla/piece/n/6", joined(pieces)},
      {"the number unreadable", [](MemoryStorage& s) { s.entries["cuchilla/pieces/n"] = "5x"; },
       "el número de sus partes no se lee en cuchilla/pieces/n", pieces[0]},
      {"bytes no UTF-8 in a piece",
       [](MemoryStorage& s) { s.entries["cuchilla/piece/n/2"] += "\xff"; }, "UTF-8 no válido",
       joined(pieces, 0, 2)},
      {"a name in braces run into the next piece",
       [](MemoryStorage& s) { s.entries["cuchilla/piece/n/3"] += "{Ba"; },
       "nombre de tecla desconocido {Ba{Backspace}", joined(pieces, 0, 3)},
      {"a journal of one key, a name in braces cut",
       [](MemoryStorage& s) {
         s.entries = {{"cuchilla/journal/n", "\n200\n{Ba"}};
       },
       "llave sin cerrar", "\n200\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage = typed;
    c.damage(storage);
    const std::string damaged = joined(piecesOf(storage, "n"));
    StorageJournalCatalog catalog(storage);
    std::ostringstream messages;
    NullDevice below;
    { JournalRun run(below, catalog.open("n", messages), "n", true, std::nullopt, messages); }
    EXPECT_NE(messages.str().find("cuchilla: el diario n está dañado (" + c.said),
              std::string::npos)
        << messages.str();
    EXPECT_NE(messages.str().find("el texto dañado se guarda en cuchilla/journal/n.damaged"),
              std::string::npos);
    EXPECT_EQ(storage.entries["cuchilla/journal/n.damaged"], damaged);
    EXPECT_EQ(resumed(storage, "n"), c.repaired);
    EXPECT_TRUE(piecesCounted(storage, "n"));
    // Repaired, it takes keys again, and a resume finds them after the repaired text.
    catalog.open("n", messages)->appendKeys("7", true);
    EXPECT_EQ(resumed(storage, "n"), c.repaired + "7");
  }
}

// The storage refuses a write while a key is appended, at each step of a new piece: the
// journal stored holds the keys before, whole (no gap, no piece not counted), the refusal
// said once, and the run still has every key.
TEST(StorageJournalCatalog, ARefusalMidAppendLeavesTheKeysBeforeWhole) {
  const std::string stored(StorageJournalCatalog::kPieceBytes - 20, '1');
  const std::vector<std::string> keys(6, "{Backspace}");  // the second begins piece 2
  struct Case {
    const char* what;
    std::size_t from;            // the key from which the storage refuses
    std::set<std::string> keys;  // what it refuses: nothing named, everything
  };
  const Case cases[] = {
      {"the key appended to the first piece", 0, {}},
      {"the new piece", 1, {"cuchilla/piece/n/2"}},
      {"the new piece's number", 1, {"cuchilla/pieces/n"}},
      {"a key appended to the new piece", 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    storage.entries["cuchilla/journal/n"] = stored;
    StorageJournalCatalog catalog(storage);
    std::ostringstream messages;
    auto store = catalog.open("n", messages);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i == c.from) {
        storage.full = c.keys.empty();
        storage.refused = c.keys;
      }
      store->appendKeys(keys[i], true);
    }
    storage.full = false;
    storage.refused.clear();
    EXPECT_EQ(resumed(storage, "n"), stored + joined(keys, 0, c.from));
    EXPECT_TRUE(piecesCounted(storage, "n"));
    EXPECT_EQ(messages.str(),
              "cuchilla: el almacenamiento del navegador no admite las teclas del diario de n: no "
              "se guardan más\n");
    EXPECT_EQ(catalog.keptKeys("n"), stored + joined(keys));
  }
}

TEST(StorageJournalCatalog, WhatTheFullStorageRefusedIsStillTheRunsToDownload) {
  MemoryStorage storage;
  StorageJournalCatalog catalog(storage);
  std::ostringstream messages;
  auto store = catalog.open("n", messages);
  store->appendKeys("\n200", true);
  store->saveRecord("{\"entries\": 1}");
  storage.full = true;
  store->appendKeys("\n1000", true);
  store->saveRecord("{\"entries\": 2}");
  EXPECT_EQ(storage.entries["cuchilla/journal/n"], "\n200");
  EXPECT_EQ(catalog.keptKeys("n"), "\n200\n1000");
  EXPECT_EQ(catalog.record("n"), "{\"entries\": 2}");
  // Once the run's store is gone, what is stored.
  store.reset();
  EXPECT_EQ(catalog.keptKeys("n"), "\n200");
  EXPECT_EQ(catalog.record("n"), "{\"entries\": 1}");
}

TEST(StorageJournalCatalog, AStoredSurrogateIsDamageTheResumeStopsBefore) {
  MemoryStorage storage;
  storage.entries["cuchilla/journal/n"] = "\n200\n{char 55296}\n";
  StorageJournalCatalog catalog(storage);
  std::ostringstream messages;
  NullDevice below;
  JournalRun run(below, catalog.open("n", messages), "n", true, std::nullopt, messages);
  EXPECT_EQ(storage.entries["cuchilla/journal/n"], "\n200\n");
  EXPECT_EQ(storage.entries["cuchilla/journal/n.damaged"], "\n200\n{char 55296}\n");
  EXPECT_NE(messages.str().find("{char 55296} en la línea 3 no es un carácter"), std::string::npos)
      << messages.str();
}

// Damage after damage, each resume repairing the journal after a run saved a record (or
// before any): every damaged text and every record before a repair kept under a key of its
// own, never over an earlier copy (one left by an earlier page included), the message
// naming both as the file store's does.
TEST(StorageJournalCatalog, EveryRepairKeepsItsDamagedTextAndTheRecordBeforeIt) {
  struct Repair {
    std::string journal;                   // the damaged journal's text
    std::optional<std::string> record;     // the record stored before the resume
    std::string repaired;                  // the journal after the repair
    std::string damagedKey;                // where the damaged text is kept
    std::optional<std::string> recordKey;  // where the record is kept
  };
  struct Case {
    const char* what;
    std::map<std::string, std::string> earlier;  // copies stored before the repairs
    std::vector<Repair> repairs;
  };
  const std::string j = "cuchilla/journal/n";
  const std::string r = "cuchilla/record/n";
  const Case cases[] = {
      {"two damages in a row",
       {},
       {{"\n200\n{Ba", "{\"entries\": 2}", "\n200\n", j + ".damaged", r + ".before-repair"},
        {"\n200\n1\xff", "{\"entries\": 1}", "\n200\n1", j + ".damaged-2",
         r + ".before-repair-2"}}},
      {"three, the first before any reduction",
       {},
       {{"\n{Ent", std::nullopt, "\n", j + ".damaged", std::nullopt},
        {"\n200\n{Ba", "{\"entries\": 1}", "\n200\n", j + ".damaged-2", r + ".before-repair"},
        {"\n200\n{char 55296}", "{}", "\n200\n", j + ".damaged-3", r + ".before-repair-2"}}},
      {"copies of earlier repairs, one of them missing",
       {{j + ".damaged", "\n20{"}, {j + ".damaged-3", "\n2{"}, {r + ".before-repair", "{}"}},
       {{"\n200\n{Ba", "{\"entries\": 2}", "\n200\n", j + ".damaged-2", r + ".before-repair-2"},
        {"\n200\n{Bb", "{\"entries\": 3}", "\n200\n", j + ".damaged-4", r + ".before-repair-3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    storage.entries = c.earlier;
    std::map<std::string, std::string> kept = c.earlier;
    for (const Repair& repair : c.repairs) {
      SCOPED_TRACE(repair.damagedKey);
      storage.entries[j] = repair.journal;
      if (repair.record) storage.entries[r] = *repair.record;
      StorageJournalCatalog catalog(storage);
      std::ostringstream messages;
      NullDevice below;
      { JournalRun run(below, catalog.open("n", messages), "n", true, std::nullopt, messages); }
      kept[repair.damagedKey] = repair.journal;
      std::string said =
          "; se reanuda hasta su última tecla completa y el texto dañado se guarda en " +
          repair.damagedKey;
      if (repair.recordKey) {
        kept[*repair.recordKey] = *repair.record;
        said += " y el registro anterior en " + *repair.recordKey;
      }
      EXPECT_TRUE(messages.str().starts_with("cuchilla: el diario n está dañado ("))
          << messages.str();
      EXPECT_TRUE(messages.str().ends_with(said + "\n")) << messages.str();
      EXPECT_EQ(resumed(storage, "n"), repair.repaired);
      EXPECT_EQ(catalog.list(), std::vector<std::string>{"n"});
    }
    // Every copy as it was kept, whatever came after it.
    std::map<std::string, std::string> copies = storage.entries;
    copies.erase(j);
    copies.erase(r);
    EXPECT_EQ(copies, kept);
  }
}

// The storage refuses a copy a repair keeps aside: the refusal said, the journal and the
// record stored as they were (the record not replaced by the cut replay's), nothing more
// written to either, and the run still has its keys and record to download.
TEST(StorageJournalCatalog, ARefusedCopyLeavesTheJournalAndTheRecordAsTheyWere) {
  const std::string j = "cuchilla/journal/n";
  const std::string r = "cuchilla/record/n";
  // Damaged by a piece missing: the repair would rewrite its number and its last piece.
  const std::map<std::string, std::string> damaged = {{j, "\n200\n"},
                                                      {"cuchilla/piece/n/2", "1000\n"},
                                                      {"cuchilla/piece/n/4", "5"},
                                                      {"cuchilla/pieces/n", "4"},
                                                      {r, "{\"entries\": 2}"}};
  struct Case {
    const char* what;
    std::map<std::string, std::string> earlier;  // copies of earlier repairs
    std::set<std::string> refused;               // nothing: the storage full
    std::string said;                            // what is refused
    std::map<std::string, std::string> kept;     // copies stored all the same
  };
  const Case cases[] = {
      {"the storage full", {}, {}, "el texto dañado en " + j + ".damaged", {}},
      {"the damaged text's copy", {}, {j + ".damaged"}, "el texto dañado en " + j + ".damaged", {}},
      {"the record's copy",
       {},
       {r + ".before-repair"},
       "el registro anterior en " + r + ".before-repair",
       {{j + ".damaged", "\n200\n1000\n5"}}},
      {"the second repair's record copy",
       {{j + ".damaged", "1{"}, {r + ".before-repair", "{}"}},
       {r + ".before-repair-2"},
       "el registro anterior en " + r + ".before-repair-2",
       {{j + ".damaged-2", "\n200\n1000\n5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    storage.entries = damaged;
    storage.entries.insert(c.earlier.begin(), c.earlier.end());
    storage.full = c.refused.empty();
    storage.refused = c.refused;
    StorageJournalCatalog catalog(storage);
    std::ostringstream messages;
    auto store = catalog.open("n", messages);
    EXPECT_EQ(store->repairKeys("\n200\n1000\n"), std::nullopt);
    storage.full = false;
    storage.refused.clear();
    store->appendKeys("7", true);
    store->saveRecord("{\"entries\": 0}");
    std::map<std::string, std::string> expected = damaged;
    expected.insert(c.earlier.begin(), c.earlier.end());
    expected.insert(c.kept.begin(), c.kept.end());
    EXPECT_EQ(storage.entries, expected);
    EXPECT_EQ(messages.str(),
              "cuchilla: el almacenamiento del navegador no admite guardar aparte " + c.said +
                  ": el diario n no se repara, y no se guardan más sus teclas ni "
                  "su registro\n");
    EXPECT_EQ(catalog.keptKeys("n"), "\n200\n1000\n7");
    EXPECT_EQ(catalog.record("n"), "{\"entries\": 0}");
  }
}

// The copies a repair keeps aside are no journals: not listed, not counted among the
// journals kept, and removed with their own journal alone (not with one whose name begins
// as its does).
TEST(StorageJournalCatalog, CopiesKeptAsideAreNoJournalsAndGoWithTheirOwn) {
  std::vector<std::string> names = {"2026-12-10", "2026-12-10-2"};
  while (names.size() < StorageJournalCatalog::kKept)
    names.push_back("2026-12-" + std::to_string(10 + names.size()));
  const auto storedOf = [](const std::string& name) {
    const std::string j = "cuchilla/journal/" + name;
    const std::string r = "cuchilla/record/" + name;
    return std::map<std::string, std::string>{{j, "1"},
                                              {j + ".damaged", "1{"},
                                              {j + ".damaged-2", "1{B"},
                                              {r, "{}"},
                                              {r + ".before-repair", "{}"},
                                              {r + ".before-repair-2", "{}"},
                                              {j + ".damaged-10", "1{Ba"}};
  };
  MemoryStorage storage;
  for (const std::string& name : names) storage.entries.merge(storedOf(name));
  StorageJournalCatalog catalog(storage);
  std::vector<std::string> newest(names.rbegin(), names.rend());
  EXPECT_EQ(catalog.list(), newest);
  std::ostringstream messages;
  catalog.open("2026-12-99", messages)->appendKeys("1", true);
  newest.pop_back();
  newest.insert(newest.begin(), "2026-12-99");
  EXPECT_EQ(catalog.list(), newest);
  std::map<std::string, std::string> expected = {{"cuchilla/journal/2026-12-99", "1"},
                                                 {"cuchilla/last", "2026-12-99"}};
  for (std::size_t i = 1; i < names.size(); ++i) expected.merge(storedOf(names[i]));
  EXPECT_EQ(storage.entries, expected);
  EXPECT_EQ(messages.str(), "");
}

TEST(FileJournalCatalog, NamesFilesByTheStartAndListsTheLastWrittenFirst) {
  const auto dir = testOutDir();
  FileJournalCatalog catalog(dir);
  const std::string first = catalog.create(evening());
  EXPECT_EQ(first, "2026-12-24T21-05-33");
  EXPECT_EQ(catalog.create(evening()), "2026-12-24T21-05-33-2");
  EXPECT_TRUE(std::filesystem::exists(dir / "journal/2026-12-24T21-05-33-2.keys"));
  EXPECT_EQ(catalog.last(), std::nullopt);  // both empty
  std::ostringstream messages;
  catalog.open(first, messages)->appendKeys("1", true);
  catalog.open("2026-12-24T21-05-34", messages)->appendKeys("2", true);
  std::filesystem::last_write_time(
      catalog.journalPath(first),
      std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(catalog.list(), (std::vector<std::string>{first, "2026-12-24T21-05-34"}));
  EXPECT_EQ(catalog.last(), first);
  EXPECT_EQ(readFile(dir / "journal/2026-12-24T21-05-34.keys"), "2");
  EXPECT_EQ(recordPathFor(catalog.journalPath(first), dir),
            dir / "records/2026-12-24T21-05-33.json");
  EXPECT_EQ(recordPathFor(dir / "elsewhere.keys", dir), dir / "elsewhere.keys.json");
  EXPECT_EQ(messages.str(), "");
}

}  // namespace
}  // namespace cuchilla
