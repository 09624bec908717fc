// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla's entry point in the web page: the program on the page's device, run again
// each time the operator starts it anew after it has ended (menu choice 5 or a fatal
// error), or resumes the last journal. The page has no arguments and no exit status.
//
// As in the window, every run keeps a journal of its keys and its test record, here in
// the browser's storage (the journal catalogue over PageStorage); "Resume" replays the last
// journal quietly, as `cuchilla --resume` does, and goes on appending to it.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/Run.h"
#include "common/TimeName.h"
#include "journal/JournalRun.h"
#include "journal/StorageJournalCatalog.h"
#include "platform/ScreenText.h"
#include "platform/web/PageStorage.h"
#include "platform/web/WebDevice.h"

namespace {

using namespace cuchilla;

// clang-format off
EM_JS(void, pageReduced, (), {
  Module.page.reduced();
});
// One writer per journal across the page's tabs (page.js holds each journal a tab writes).
// The run's journal: a new one's name (held from now on), or none for a resumed one (held
// by the page when "Resume" was pressed).
EM_JS(void, pageJournalOfRun, (const char* name), {
  Module.page.journalOfRun(UTF8ToString(name));
});
EM_JS(void, pageLetJournalGo, (const char* name), {
  Module.page.letJournalGo(UTF8ToString(name));
});
// Whether the run just given way gave way because another tab holds its new journal's name.
EM_JS(int, pageNameTaken, (), {
  return Module.page.takeNameTaken() ? 1 : 0;
});
// Malloc'ed, one name a line.
EM_JS(char*, pageJournalsHeldElsewhere, (), {
  return allocateUTF8(Module.page.journalsHeldElsewhere());
});
// clang-format on

// The names of a text of lines (pageJournalsHeldElsewhere's, which it frees).
std::set<std::string> takeLines(char* text) {
  std::set<std::string> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    lines.emplace(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  std::free(text);
  return lines;
}

// The program's messages go to the browser's console, as standard error (Emscripten's).
void toConsole(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

PageStorage storage;
StorageJournalCatalog catalog(storage);
const Framebuffer* shownFrame = nullptr;  // the screen of the run in progress
const MirrorTest* shownTest = nullptr;    // and its test
std::string runJournal;                   // the journal of the run in progress

std::optional<std::string> offered;  // the unfinished journal "Resume" replays

// One run of the program, from the introduction (or from where the resumed journal
// stopped) to its end. A fatal error is reported on the screen (and on the console) as in
// the window, and waits for a key. Returns true when the operator asked to resume the
// journal offered instead.
//
// A new run offers the last journal when that run did not end, until the new run's first
// reduction (a new test then stands beside it) or the resume: the keys typed before (the
// introduction's "any key", the first values) leave it within reach. Resumed, it is
// replayed and appended to, and so becomes the last journal again.
//
// The journal a run writes is held for this tab (page.js): a new one is named after none
// another tab holds as far as the page last knew, and held from its start; the page answers
// the run's first wait only once the hold is taken, and when another tab took the name
// first, the run gives way as to "Resume" and starts again under the next name (the key
// stays for it). The offered journal is held by the page when "Resume" is pressed, refused
// while another tab holds it. Nothing of this waits before the first frame.
bool runOnce(WebDevice& device, bool resume) {
  // The journal of the run before (ended, or given way to the one resumed) is let go.
  if (!runJournal.empty() && !(resume && offered && *offered == runJournal))
    pageLetJournalGo(runJournal.c_str());
  if (!resume || !offered) {
    resume = false;
    const std::optional<std::string> last = catalog.last();
    offered = last && !catalog.ended(*last) ? last : std::nullopt;
    runJournal = catalog.create(std::chrono::system_clock::now());
    pageJournalOfRun(runJournal.c_str());
    device.offerResume(offered.has_value(), offered.value_or(""));
  } else {
    runJournal = *offered;
    offered.reset();
    pageJournalOfRun("");
    device.offerResume(false);
  }
  std::optional<JournalRun> journal;
  try {
    const MessageSink console(toConsole);
    journal.emplace(device, catalog.open(runJournal, console), runJournal, resume, std::nullopt,
                    console);
  } catch (const JournalUnreadable& error) {
    std::fprintf(stderr, "cuchilla: %s\n", error.what());
    return runOnce(device, false);
  }
  ProgramRun run(journal->device(),
                 [record = journal->reductionListener(), &device](const FoucaultTest& test) {
                   if (record) record(test);
                   pageReduced();  // the record has its new entry: the page's report follows
                   if (offered) {  // a new test is reduced: nothing more is offered
                     offered.reset();
                     device.offerResume(false);
                   }
                 });
  shownFrame = &run.frame();
  shownTest = &run.test();
  const RunEnd end = run.run();
  if (end == RunEnd::Resume) {
    shownFrame = nullptr;
    shownTest = nullptr;
    return pageNameTaken() == 0;  // else a new run, under another name
  }
  catalog.markEnded(runJournal);
  journal->reportReplayEnded();
  device.waitForStartAgain();  // the last screen stays on the canvas until then
  shownFrame = nullptr;
  shownTest = nullptr;
  return false;
}

}  // namespace

namespace cuchilla {

// The test of the run in progress as its screens leave it, for the camera panel
// (main_web_photos.cpp); null between runs.
const FoucaultTest* pageTest() {
  return shownTest;
}

}  // namespace cuchilla

// The text grid of the screen shown, as a headless snapshot's .txt has it (UTF-8, 80
// columns a line); the page's "copy screen text" button reads it. Valid until the next
// call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_screen_text() {
  static std::string text;
  text = shownFrame != nullptr ? textSnapshot(*shownFrame) : std::string();
  return text.c_str();
}

// The test record of the run in progress (or just ended), as stored, for the page's
// "download record" button; 0 before its first reduction. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_record() {
  static std::optional<std::string> record;
  record = runJournal.empty() ? std::nullopt : catalog.record(runJournal);
  return record ? record->c_str() : nullptr;
}

// The keys of that run's journal as the run has them (those the storage refused
// included), for the page's "download the journal" button; 0 before the run. Valid until
// the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_journal_keys() {
  static std::optional<std::string> keys;
  keys = runJournal.empty() ? std::nullopt : catalog.keptKeys(runJournal);
  return keys ? keys->c_str() : nullptr;
}

// The name of that run's journal, which names the downloaded record (NAME.json).
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_journal_name() {
  return runJournal.c_str();
}

// The local time now as the program names its files (2026-12-24T21-05-33), for the page's
// downloaded screens. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_time_name() {
  static std::string name;
  name = startTimeName(std::chrono::system_clock::now());
  return name.c_str();
}

int main() {
  catalog.holdElsewhere([] { return takeLines(pageJournalsHeldElsewhere()); });
  WebDevice device;
  // Each pass is one run: from the introduction, or the last journal resumed.
  bool resume = false;
  for (;;) resume = runOnce(device, resume);
}
