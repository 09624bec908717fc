// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page's storage of journals and their test records (page.js, over the browser's
// localStorage), one entry each by the journal's name. The page knows nothing of what the
// texts mean; failures (storage full, storage refused) come back as false or nothing, for
// the caller to report.
#include <optional>
#include <string>
#include <string_view>

namespace cuchilla::page_storage {

// The name for a new journal, the page's start time as the program's files are named
// (2026-12-24T21-05-33), not yet used by any stored journal.
std::string newJournalName();
// The name of the journal the page's "Resume" replays: the last one written. Empty when
// the storage holds none.
std::string lastJournalName();

// The run of the program from here on keeps the journal name: the page offers "Resume" for
// the last journal before it until this run's first key is stored.
void beginRun(std::string_view name);
// The run of the journal name has ended: its journal no longer has anything to resume.
void endRun(std::string_view name);

std::optional<std::string> readKeys(std::string_view name);
bool appendKeys(std::string_view name, std::string_view text);
// Replaces the journal's text, the text before it kept under the returned storage key.
std::optional<std::string> replaceKeys(std::string_view name, std::string_view text);
bool saveRecord(std::string_view name, std::string_view json);

}  // namespace cuchilla::page_storage
