// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's buttons save or copy of the run in progress: the screen's text, the test
// record, the journal's keys and their names.
#include <emscripten.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/TimeName.h"
#include "page/PageRun.h"
#include "platform/ScreenText.h"

using namespace cuchilla;

// The text grid of the screen shown, as a headless snapshot's .txt has it (UTF-8, 80
// columns a line); the page's "copy screen text" button reads it. Valid until the next
// call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_screen_text() {
  static std::string text;
  const Framebuffer* frame = page::shownFrame();
  text = frame != nullptr ? textSnapshot(*frame) : std::string();
  return text.c_str();
}

// The test record of the run in progress (or just ended), as stored, for the page's
// "download record" button; 0 before its first reduction. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_record() {
  static std::optional<std::string> record;
  const std::string& journal = page::runJournal();
  record = journal.empty() ? std::nullopt : page::journals().record(journal);
  return record ? record->c_str() : nullptr;
}

// The keys of that run's journal as the run has them (those the storage refused
// included), for the page's "download the journal" button; 0 before the run. Valid until
// the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_journal_keys() {
  static std::optional<std::string> keys;
  const std::string& journal = page::runJournal();
  keys = journal.empty() ? std::nullopt : page::journals().keptKeys(journal);
  return keys ? keys->c_str() : nullptr;
}

// The name of that run's journal, which names the downloaded record (NAME.json).
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_journal_name() {
  return page::runJournal().c_str();
}

// The local time now as the program names its files (2026-12-24T21-05-33), for the page's
// downloaded screens. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_time_name() {
  static std::string name;
  name = startTimeName(std::chrono::system_clock::now());
  return name.c_str();
}
