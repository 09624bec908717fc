// SPDX-License-Identifier: GPL-3.0-or-later
// The journal catalogues: the names of new journals, the last one, the end mark, the list
// and what a key-value storage keeps (the web page's layout, which stored journals rely on).
#include <gtest/gtest.h>

#include <chrono>
#include <map>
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

// A storage in memory, as the browser's is one; refuses every write once full.
class MemoryStorage final : public KeyValueStorage {
 public:
  std::optional<std::string> get(std::string_view key) override {
    const auto found = entries.find(std::string(key));
    if (found == entries.end()) return std::nullopt;
    return found->second;
  }
  bool set(std::string_view key, std::string_view value) override {
    if (full) return false;
    entries[std::string(key)] = value;
    return true;
  }
  bool append(std::string_view key, std::string_view text) override {
    ++appends;
    appendedBytes += text.size();
    if (full) return false;
    entries[std::string(key)] += text;
    return true;
  }
  void remove(std::string_view key) override { entries.erase(std::string(key)); }
  std::vector<std::string> keys(std::string_view prefix) override {
    std::vector<std::string> found;
    for (const auto& [key, value] : entries)
      if (key.starts_with(prefix)) found.push_back(key);
    return found;
  }
  std::map<std::string, std::string> entries;
  bool full = false;
  int appends = 0;
  std::size_t appendedBytes = 0;  // handed to append: the keys alone, never the journal
};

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
            (std::map<std::string, std::string>{{"cuchilla/journal/2026-12-24T21-05-33", "\n200\n"},
                                                {"cuchilla/record/2026-12-24T21-05-33", "{}\n"},
                                                {"cuchilla/ended/2026-12-24T21-05-33", "1"},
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

TEST(StorageJournalCatalog, KeysAreAppendedWithoutTheJournalHandedBackAndForth) {
  MemoryStorage storage;
  const std::string evening(4'500'000, '1');  // a long evening's journal, 4.5 MB
  storage.entries["cuchilla/journal/n"] = evening;
  StorageJournalCatalog catalog(storage);
  std::ostringstream messages;
  auto store = catalog.open("n", messages);
  for (int key = 0; key < 40; ++key) store->appendKeys("2", true);
  EXPECT_EQ(storage.appends, 40);
  EXPECT_EQ(storage.appendedBytes, 40u);
  EXPECT_EQ(storage.entries["cuchilla/journal/n"], evening + std::string(40, '2'));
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
