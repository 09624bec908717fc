// SPDX-License-Identifier: GPL-3.0-or-later
// The decorators of the journal and of Print Screen over a device that records what reaches
// it: what passes down, what comes up, and when.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Run.h"
#include "journal/JournalRun.h"
#include "journal/JournalingDevice.h"
#include "journal/ScriptFeed.h"
#include "platform/snapshot/ScreenCapture.h"
#include "platform/snapshot/Snapshot.h"
#include "support/Run.h"

namespace cuchilla {
namespace {

using testing::readFile;
using testing::testOutDir;

// Keys to give, and a log of every call that reached it.
class RecordingDevice final : public Device {
 public:
  explicit RecordingDevice(std::deque<Key> keys = {}) : keys_(std::move(keys)) {}
  void present(const Framebuffer& frame) override {
    log.push_back("present");
    presented = &frame;
  }
  // Once its keys are out a wait would never end: refused, as NullDevice does.
  std::optional<Key> waitKey(int) override {
    log.push_back("wait");
    if (keys_.empty()) throw std::logic_error("no key will ever come");
    return take();
  }
  std::optional<Key> pollKey() override {
    log.push_back("poll");
    return take();
  }
  void queueTone(double hz, double) override { log.push_back("tone " + std::to_string(int(hz))); }
  void replayProgress(std::size_t done, std::size_t total) override {
    progress.emplace_back(done, total);
  }

  std::vector<std::string> log;
  std::vector<std::pair<std::size_t, std::size_t>> progress;  // every replayProgress
  const Framebuffer* presented = nullptr;

 private:
  std::optional<Key> take() {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::deque<Key> keys_;
};

// A store in memory, as a browser's storage would be one.
class RecordingStore final : public JournalStore {
 public:
  explicit RecordingStore(std::string text = "") : keys(std::move(text)) {}
  std::string name() const override { return "memory"; }
  std::optional<std::string> readKeys() override { return keys; }
  void appendKeys(std::string_view text, bool durable) override {
    keys += text;
    allDurable = allDurable && durable;
  }
  std::optional<std::string> repairKeys(std::string_view text) override {
    damaged = keys;
    keys = text;
    return "memory.damaged";
  }
  void saveRecord(std::string_view json) override { record = json; }
  std::string keys;
  std::string damaged;
  std::string record;
  bool allDurable = true;
};

KeyScript scriptOf(const std::string& text) {
  return std::get<KeyScript>(parseKeyScript(text));
}

TEST(ScriptFeed, AQuietReplayShowsNothingUntilTheProgramWaitsPastItsLastKey) {
  RecordingDevice below({Key::character('k')});
  ScriptFeed feed(below, scriptOf("a{ahead}b{/ahead}"), true);
  Framebuffer first, second;
  feed.present(first);
  feed.queueTone(500, 4);
  EXPECT_EQ(feed.pollKey(), std::nullopt);  // nothing typed ahead yet: the poll finds nothing
  EXPECT_EQ(feed.waitKey(), Key::character('a'));
  EXPECT_EQ(feed.pollKey(), Key::character('b'));  // typed ahead with 'a'
  feed.present(second);
  EXPECT_TRUE(below.log.empty());
  EXPECT_FALSE(feed.handedOver());
  // Past the script: the screen as it stands is shown, then the device's own keys come.
  EXPECT_EQ(feed.waitKey(), Key::character('k'));
  EXPECT_TRUE(feed.handedOver());
  EXPECT_EQ(below.presented, &second);
  feed.queueTone(800, 2);
  EXPECT_EQ(below.log, (std::vector<std::string>{"present", "wait", "tone 800"}));
}

// A resume's progress reaches the device through the journal and a typed script below it:
// rising as the keys are taken, its end said once at the hand-over; a shown script says none
// of its own.
TEST(ScriptFeed, AQuietReplaySaysItsProgressDownToTheDeviceAndItsEndOnce) {
  RecordingDevice below({Key::character('k')});
  ScriptFeed typed(below, scriptOf("t"), false);
  RecordingStore store;
  JournalingDevice journaling(typed, store);
  const std::string replayed = "ab{ahead}c{/ahead}d";
  const std::size_t total = scriptOf(replayed).packedSize();
  ScriptFeed resume(journaling, scriptOf(replayed), true);
  for (const char key : std::string("ab")) EXPECT_EQ(resume.waitKey(), Key::character(key));
  EXPECT_EQ(resume.pollKey(), Key::character('c'));
  EXPECT_EQ(resume.waitKey(), Key::character('d'));
  const std::size_t duringReplay = below.progress.size();
  ASSERT_GE(duringReplay, 2u);
  for (std::size_t i = 0; i < duringReplay; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(below.progress[i].second, total);
    EXPECT_LT(below.progress[i].first, total);
    if (i > 0) {
      EXPECT_GT(below.progress[i].first, below.progress[i - 1].first);
    }
  }
  EXPECT_EQ(resume.waitKey(), Key::character('t'));
  EXPECT_EQ(resume.waitKey(), Key::character('k'));
  ASSERT_EQ(below.progress.size(), duringReplay + 1);
  EXPECT_EQ(below.progress.back(), std::pair(total, total));
}

TEST(ScriptFeed, AShownScriptPassesEveryScreenAndTone) {
  RecordingDevice below;
  ScriptFeed feed(below, scriptOf("a"), false);
  Framebuffer frame;
  feed.present(frame);
  feed.queueTone(500, 4);
  EXPECT_EQ(feed.waitKey(), Key::character('a'));
  EXPECT_EQ(feed.pollKey(), std::nullopt);  // the script is out: the device is asked
  EXPECT_EQ(below.log, (std::vector<std::string>{"present", "tone 500", "poll"}));
}

TEST(JournalingDevice, WritesWaitedKeysAsTypedAndPolledKeysAsTypedAhead) {
  RecordingDevice below({Key::character('1'), keys::kEnter, Key::character('z'),
                         Key::extendedKey(keys::kScanUp), Key::character('{')});
  RecordingStore store;
  JournalingDevice journal(below, store);
  EXPECT_EQ(journal.waitKey(), Key::character('1'));
  EXPECT_EQ(journal.waitKey(), keys::kEnter);
  EXPECT_EQ(journal.pollKey(), Key::character('z'));
  EXPECT_EQ(journal.waitKey(), Key::extendedKey(keys::kScanUp));
  EXPECT_EQ(journal.waitKey(), Key::character('{'));
  EXPECT_EQ(journal.pollKey(), std::nullopt);  // nothing taken, nothing written
  EXPECT_EQ(store.keys, "1\n{ahead}z{/ahead}{Up}{lbrace}");
  EXPECT_TRUE(store.allDurable);
}

TEST(JournalingDevice, AKeyPolledBeforeAnyOtherIsAKeyOfItsOwn) {
  RecordingDevice below({Key::character('z')});
  RecordingStore fresh, resumed;
  JournalingDevice(below, fresh).pollKey();
  RecordingDevice again({Key::character('z')});
  JournalingDevice(again, resumed, true).pollKey();
  EXPECT_EQ(fresh.keys, "z");
  EXPECT_EQ(resumed.keys, "{ahead}z{/ahead}");
}

// The journal in a store of another kind: resumed from it (repaired, as it was damaged),
// appended to, and its record saved into it at the reduction.
TEST(JournalRun, KeepsTheJournalInAnyStore) {
  auto owned = std::make_unique<RecordingStore>("\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n{Ba");
  RecordingStore& store = *owned;
  RecordingDevice below(
      {Key::character('2'), Key::character('.'), Key::character('6'), keys::kEnter, keys::kEnter});
  std::ostringstream messages;
  JournalRun journal(below, std::move(owned), "evening", true, std::nullopt, messages);
  EXPECT_EQ(
      messages.str(),
      "cuchilla: el diario memory está dañado (llave sin cerrar en la línea 11); se reanuda hasta "
      "su última tecla completa y el texto dañado se guarda en memory.damaged\n");
  // The device's keys run out.
  EXPECT_THROW(runOn(journal.device(), journal.reductionListener()), std::logic_error);
  EXPECT_EQ(store.damaged, "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n{Ba");
  EXPECT_EQ(store.keys, "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n");
  const auto record = nlohmann::json::parse(store.record);
  EXPECT_EQ(record["journal"], "evening");
  ASSERT_EQ(record["entries"].size(), 1u);
  const auto& readings = record["entries"][0]["inputs"]["readings"];
  ASSERT_EQ(readings.size(), 3u);
  EXPECT_EQ(static_cast<float>(readings[1].get<double>()), 1.2f);
  EXPECT_EQ(static_cast<float>(readings[2].get<double>()), 2.6f);
}

TEST(ScreenCapture, PrintScreenSavesTheScreenAndNeverReachesTheProgram) {
  const auto dir = testOutDir();
  const Key print = Key::extendedKey(keys::kScanPrintScreen);
  RecordingDevice below({print, Key::character('5'), print, print});
  std::ostringstream messages;
  ScreenCapture capture(below, dir / "pictures", messages);
  Framebuffer frame;
  capture.present(frame);
  EXPECT_EQ(capture.waitKey(), Key::character('5'));
  EXPECT_EQ(capture.pollKey(), std::nullopt);  // two captures, then no key
  std::vector<std::filesystem::path> saved;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "pictures"))
    saved.push_back(entry.path());
  std::sort(saved.begin(), saved.end());
  ASSERT_EQ(saved.size(), 6u);  // three captures, each a .png and a .txt
  EXPECT_EQ(saved[0].extension(), ".png");
  EXPECT_EQ(saved[1].extension(), ".txt");
  EXPECT_EQ(readFile(saved[1]), textSnapshot(frame));  // the headless snapshot's text
  EXPECT_NE(saved[0].stem(), saved[2].stem());         // a name of its own for each capture
  const std::string text = messages.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_NE(text.find("pantalla guardada en " + (dir / "pictures").string()), std::string::npos);
}

// The pictures folder from the environment, as the XDG rules have it: a relative
// XDG_PICTURES_DIR is no folder, and the home's Pictures is taken instead.
TEST(ScreenCapture, ThePicturesFolderIsAnAbsoluteXdgFolderElseTheHomes) {
  const struct {
    const char* pictures;  // nullptr: unset
    const char* home;
    std::optional<std::filesystem::path> folder;
  } cases[] = {
      {"/srv/pictures", "/home/ana", "/srv/pictures/cuchilla"},
      {"pictures", "/home/ana", "/home/ana/Pictures/cuchilla"},
      {"./p", "/home/ana", "/home/ana/Pictures/cuchilla"},
      {"", "/home/ana", "/home/ana/Pictures/cuchilla"},
      {nullptr, "/home/ana", "/home/ana/Pictures/cuchilla"},
      {"relative", nullptr, std::nullopt},
  };
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pictures ? c.pictures : "(unset)");
    c.pictures ? ::setenv("XDG_PICTURES_DIR", c.pictures, 1) : ::unsetenv("XDG_PICTURES_DIR");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    EXPECT_EQ(picturesFolder(), c.folder);
  }
  ::unsetenv("XDG_PICTURES_DIR");
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(ScreenCapture, WithoutAPicturesFolderTheKeyIsStillKeptFromTheProgram) {
  RecordingDevice below({Key::extendedKey(keys::kScanPrintScreen), Key::character('1')});
  std::ostringstream messages;
  ScreenCapture capture(below, std::nullopt, messages);
  Framebuffer frame;
  capture.present(frame);
  EXPECT_EQ(capture.waitKey(), Key::character('1'));
  EXPECT_NE(messages.str().find("no hay carpeta de imágenes"), std::string::npos);
}

}  // namespace
}  // namespace cuchilla
