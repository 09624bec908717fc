// SPDX-License-Identifier: GPL-3.0-or-later
// The run in progress in the page (PageMain.cpp), as the page's other parts read it: the
// screen it shows, its test, where it is, its journal and the catalogue that keeps the journals.
#pragma once

#include <chrono>
#include <string>

#include "journal/StorageJournalCatalog.h"
#include "platform/Framebuffer.h"
#include "reduction/FoucaultTest.h"
#include "session/Session.h"

namespace cuchilla::page {

// The screen of the run in progress; null between runs.
const Framebuffer* shownFrame();
// The test of the run in progress as its screens leave it; null between runs.
const FoucaultTest* shownTest();
// Where the run in progress is, as its screens publish it; null between runs.
const ProgramPlace* shownPlace();
// The name of the run's journal (empty before the first run).
const std::string& runJournal();
// The journals and records kept in the browser's storage.
StorageJournalCatalog& journals();
// Offers journal `name` to "Resume" in place of the one offered (the run's next "Resume"
// replays it): false, and nothing offered, when it is not kept, has ended, or is the run's own.
bool offerJournal(const std::string& name);
// The time now, from the browser's clock (Date.now(), in milliseconds, as the C library's
// clock reads it in the page) rather than through the C++ library's system_clock, whose
// failure path brings in its error categories and the C library's table of error texts.
std::chrono::system_clock::time_point timeNow();

}  // namespace cuchilla::page
