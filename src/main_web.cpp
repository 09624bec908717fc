// SPDX-License-Identifier: GPL-3.0-or-later
// cuchilla's entry point in the web page: the program on the page's device, run again
// each time the operator starts it anew after it has ended (menu choice 5 or a fatal
// error), or resumes the last journal. The page has no arguments and no exit status.
//
// As in the window, every run keeps a journal of its keys and its test record, here in
// the browser's storage (PageStorage); "Resume" replays the last journal quietly, as
// `cuchilla --resume` does, and goes on appending to it.
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/Run.h"
#include "journal/JournalRun.h"
#include "journal/JournalStore.h"
#include "platform/ScreenText.h"
#include "platform/web/PageStorage.h"
#include "platform/web/WebDevice.h"

namespace {

using namespace cuchilla;

const Framebuffer* shownFrame = nullptr;  // the screen of the run in progress

// A journal and its record in the page's storage, under the journal's name. Storage that
// refuses a write (full, or switched off by the browser) is reported once, and the
// program goes on without it.
class PageJournalStore final : public JournalStore {
 public:
  PageJournalStore(std::string name, std::ostream& messages)
      : name_(std::move(name)), messages_(messages) {}

  std::string name() const override { return name_; }
  std::optional<std::string> readKeys() override { return page_storage::readKeys(name_); }
  void appendKeys(std::string_view text, bool) override {
    // localStorage is written through at once: nothing more to flush.
    if (!keysFailed_ && !page_storage::appendKeys(name_, text))
      failed(keysFailed_, "las teclas del diario");
  }
  std::optional<std::string> repairKeys(std::string_view text) override {
    std::optional<std::string> aside = page_storage::replaceKeys(name_, text);
    if (!aside) failed(keysFailed_, "el diario reparado");
    return aside;
  }
  void saveRecord(std::string_view json) override {
    if (!recordFailed_ && !page_storage::saveRecord(name_, json))
      failed(recordFailed_, "el registro de la prueba");
  }

 private:
  void failed(bool& flag, const char* what) {
    flag = true;
    messages_ << "cuchilla: el almacenamiento del navegador no admite " << what << " de " << name_
              << ": no se guardan más\n";
  }

  std::string name_;
  std::ostream& messages_;
  bool keysFailed_ = false;
  bool recordFailed_ = false;
};

// One run of the program, from the introduction (or from where the resumed journal
// stopped) to its end. A fatal error is reported on the screen (and on the console) as in
// the window, and waits for a key. Returns true when the operator asked to resume the last
// journal instead.
bool runOnce(WebDevice& device, bool resume) {
  std::string name = resume ? page_storage::lastJournalName() : std::string();
  if (name.empty()) {
    resume = false;
    name = page_storage::newJournalName();
  }
  page_storage::beginRun(name);
  std::optional<JournalRun> journal;
  try {
    journal.emplace(device, std::make_unique<PageJournalStore>(name, std::cerr), name, resume,
                    std::nullopt, std::cerr);
  } catch (const JournalUnreadable& error) {
    std::cerr << "cuchilla: " << error.what() << '\n';
    return runOnce(device, false);
  }
  ProgramRun run(journal->device(), journal->reductionListener());
  shownFrame = &run.frame();
  const RunEnd end = run.run();
  if (end == RunEnd::Resume) {
    shownFrame = nullptr;
    return true;
  }
  page_storage::endRun(name);
  journal->reportReplayEnded();
  device.waitForStartAgain();  // the last screen stays on the canvas until then
  shownFrame = nullptr;
  return false;
}

}  // namespace

// The text grid of the screen shown, as a headless snapshot's .txt has it (UTF-8, 80
// columns a line); the page's "copy screen text" button reads it. Valid until the next
// call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_screen_text() {
  static std::string text;
  text = shownFrame != nullptr ? textSnapshot(*shownFrame) : std::string();
  return text.c_str();
}

int main() {
  WebDevice device;
  // Each pass is one run: from the introduction, or the last journal resumed.
  bool resume = false;
  for (;;) resume = runOnce(device, resume);
}
