// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla's entry point in the web page: the program on the page's device, run again
// each time the operator starts it anew after it has ended (menu choice 5 or a fatal
// error), or resumes the last journal. The page has no arguments and no exit status.
//
// As in the window, every run keeps a journal of its keys and its test record, here in
// the browser's storage (the journal catalogue over PageStorage); "Resume" replays the last
// journal quietly, as `cuchilla --resume` does, and goes on appending to it.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Run.h"
#include "journal/JournalRun.h"
#include "journal/StorageJournalCatalog.h"
#include "page/Boundary.h"
#include "page/PageMessages.h"
#include "page/PageRun.h"
#include "platform/web/PageStorage.h"
#include "platform/web/WebDevice.h"

namespace {

using namespace cuchilla;

// clang-format off
EM_JS(void, pageReduced, (), {
  Module.page.reduced();
});

// The page's language, as the page chose it (new memory, which the caller frees).
EM_JS(char*, pageLanguage, (), {
  return allocateUTF8(Module.boundary.language);
});

// Whether the module runs in the page, with its document; in the page's worker (work.js)
// it answers the page's calls (boundary.js) from now on, and runs no program.
EM_JS(int, inPage, (), {
  if (Module.boundary.inPage) return 1;
  Module.boundary.ready();
  return 0;
});
// clang-format on

// The program's messages go to the browser's console, as standard error (Emscripten's).
void toConsole(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

PageStorage storage;
StorageJournalCatalog catalog(storage);
const Framebuffer* frameShown = nullptr;   // the screen of the run in progress
const MirrorTest* testShown = nullptr;     // and its test
const ProgramPlace* placeShown = nullptr;  // and where it is
std::string journalOfRun;                  // the journal of the run in progress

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
// The journal a run writes is held for this tab (WebDevice, device.js): a new one is named
// after none another tab holds as far as the page last knew, and held from its start; the
// page answers the run's first wait only once the hold is taken, and when another tab took
// the name first, the run gives way as to "Resume" and starts again under the next name (the
// key stays for it). The offered journal is held by the page when "Resume" is pressed, refused
// while another tab holds it. Nothing of this waits before the first frame.
bool runOnce(WebDevice& device, bool resume) {
  // The journal of the run before (ended, or given way to the one resumed) is let go.
  if (!journalOfRun.empty() && !(resume && offered && *offered == journalOfRun))
    device.letJournalGo(journalOfRun);
  if (!resume || !offered) {
    resume = false;
    const std::optional<std::string> last = catalog.last();
    offered = last && !catalog.ended(*last) ? last : std::nullopt;
    journalOfRun = catalog.create(page::timeNow());
    device.holdJournalOfRun(journalOfRun);
    device.offerResume(offered.has_value(), offered.value_or(""));
  } else {
    journalOfRun = *offered;
    offered.reset();
    device.holdJournalOfRun({});
    device.offerResume(false);
  }
  std::optional<JournalRun> journal;
  try {
    const MessageSink console(toConsole);
    journal.emplace(device, catalog.open(journalOfRun, console), journalOfRun, resume, std::nullopt,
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
  frameShown = &run.frame();
  testShown = &run.test();
  placeShown = &run.place();
  const RunEnd end = run.run();
  if (end == RunEnd::Resume) {
    frameShown = nullptr;
    testShown = nullptr;
    placeShown = nullptr;
    return !device.takeNameTaken();  // else a new run, under another name
  }
  catalog.markEnded(journalOfRun);
  journal->reportReplayEnded();
  device.waitForStartAgain();  // the last screen stays on the canvas until then
  frameShown = nullptr;
  testShown = nullptr;
  placeShown = nullptr;
  return false;
}

}  // namespace

namespace cuchilla::page {

const Framebuffer* shownFrame() {
  return frameShown;
}

const FoucaultTest* shownTest() {
  return testShown;
}

const ProgramPlace* shownPlace() {
  return placeShown;
}

const std::string& runJournal() {
  return journalOfRun;
}

StorageJournalCatalog& journals() {
  return catalog;
}

bool offerJournal(const std::string& name) {
  if (name == journalOfRun || catalog.ended(name)) return false;
  const std::vector<std::string> kept = catalog.list();
  if (std::find(kept.begin(), kept.end(), name) == kept.end()) return false;
  offered = name;
  return true;
}

std::chrono::system_clock::time_point timeNow() {
  const auto milliseconds = static_cast<long long>(emscripten_date_now());
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(milliseconds));
}

std::vector<Call> moduleCalls() {
  std::vector<Call> all = runCalls();
  for (auto part : {reportCalls, photoCalls}) {
    const std::vector<Call> more = part();
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

}  // namespace cuchilla::page

int main() {
  char* language = pageLanguage();
  page::setMessagesLanguage(language);
  std::free(language);
  if (!inPage()) return 0;
  WebDevice device;
  catalog.holdElsewhere([&device] { return device.journalsHeldElsewhere(); });
  // Each pass is one run: from the introduction, or the last journal resumed.
  bool resume = false;
  for (;;) resume = runOnce(device, resume);
}
