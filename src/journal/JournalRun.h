// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run of the program with its journal: the devices between the program and the real
// device, from the top,
//
//   resume   the journal replayed quietly (nothing shown, no tone) up to where it stopped
//   journal  every key the program takes from below appended to the journal
//   typed    a key script typed into the window before its keyboard (--keys)
//   device   the window or the headless device
//
// and the test record, saved after every reduction. Each layer is there only when asked.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "common/MessageSink.h"
#include "journal/FileJournalStore.h"
#include "journal/JournalingDevice.h"
#include "journal/ScriptFeed.h"
#include "journal/TestRecord.h"
#include "platform/KeyScript.h"

namespace cuchilla {

struct JournalPlan {
  std::optional<std::filesystem::path> journal;  // keep the keys here; nothing: no journal
  std::filesystem::path record;                  // the test record of that journal
  bool resume = false;                           // replay the journal first, then append to it
  std::optional<KeyScript> typed;                // typed after the replay, before the keyboard
  std::optional<JournalLock> lock;               // the journal held for this run alone
};

// What the command line asks for.
struct JournalRequest {
  bool window = false;                           // the window always keeps a journal
  std::optional<std::filesystem::path> journal;  // headless: keep one in this file
  bool resume = false;
  std::optional<std::filesystem::path> resumeFile;  // nothing: the last written journal
  std::optional<KeyScript> typed;                   // the window's --keys
};

// The plan for a request: the window's new journal is made in the data folder, named by
// now; a resume without a file takes the data folder's last written journal. The journal is
// held (lockJournal) until the run ends. Throws JournalUnreadable when there is none to
// resume, when another run holds the journal, when --journal names a journal (or a record)
// that exists already (it is continued with --resume only), and when the journal's name is
// not UTF-8 (the record names it in JSON).
JournalPlan planJournal(JournalRequest request, std::chrono::system_clock::time_point now,
                        MessageSink messages);

class JournalRun {
 public:
  // The journal in files as planned: the plan's journal and record (FileJournalStore).
  JournalRun(Device& device, JournalPlan plan, MessageSink messages);
  // The journal in any store (nothing: no journal). When resuming, the store's journal is
  // read and replayed, a damaged one up to its last complete key, with one message; a
  // journal that cannot be read throws JournalUnreadable.
  JournalRun(Device& device, std::unique_ptr<JournalStore> store, std::string recordName,
             bool resume, std::optional<KeyScript> typed, MessageSink messages);

  // The device the program runs on.
  Device& device() { return *top_; }
  // To be called after every reduction: adds an entry to the record and saves it.
  std::function<void(const FoucaultTest&)> reductionListener();

  // After the run: whether a resume replayed a journal that ends with the program's end (so
  // nothing was left to resume); the message has been written.
  bool reportReplayEnded();

 private:
  MessageSink messages_;
  std::optional<JournalLock> lock_;
  std::unique_ptr<JournalStore> store_;
  std::optional<TestRecord> record_;
  std::optional<ScriptFeed> typed_;
  std::optional<JournalingDevice> journaling_;
  std::optional<ScriptFeed> resume_;
  Device* top_;
};

}  // namespace cuchilla
