// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `cuchilla --journals`: the journals of the data folder, the last written first, each with
// the mirror it holds and its last 1/n, found by replaying it without a screen.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "journal/FileJournalCatalog.h"

namespace cuchilla {

struct JournalSummary {
  std::string name;  // the file name without .keys
  float diameter = 0;
  float focalLength = 0;
  int zoneCount = 0;
  std::optional<float> lambdaFraction;  // after the last reduction; none before the first
  bool damaged = false;                 // read up to its last complete key
  bool beingWritten = false;            // damaged, and held by a run that writes it now: its
                                        // last key cut by the reading, not by damage
  bool ended = false;                   // its keys end the program (menu choice 5)
};

// Replays the journal's keys through the program, showing nothing, and takes the test as the
// keys leave it. Nothing when the file cannot be read.
std::optional<JournalSummary> summarizeJournal(const std::filesystem::path& journal);
// The same of a journal's keys (`text`, a key script) named `name`: the page's journals,
// kept in the browser's storage. Nothing when the text is no key script from its first byte.
std::optional<JournalSummary> summarizeJournalKeys(const std::string& name,
                                                   const std::string& text);

// Writes one line per journal of the catalogue, the last written first, under a line of
// headings; a line saying there are none when it holds none.
void listJournals(FileJournalCatalog& catalog, std::ostream& out);

// The journal last written whose keys do not end the program, as the list names it: the one
// to resume; nothing when every journal ends.
std::optional<std::string> newestUnfinished(FileJournalCatalog& catalog);

}  // namespace cuchilla
