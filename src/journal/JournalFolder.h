// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the window's journals and records live: the data folder
// ($XDG_DATA_HOME/cuchilla, else ~/.local/share/cuchilla) holds
//
//   journal/START.keys    one journal per run, START its start time, 2026-12-24T21-05-33
//   records/START.json    the test record of that journal
//
// A journal kept elsewhere (the headless run's --journal FILE) has its record beside it as
// FILE.json.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/TimeName.h"

namespace cuchilla {

// The data folder from the environment; nothing when neither XDG_DATA_HOME (an absolute
// path) nor HOME is set.
std::optional<std::filesystem::path> dataFolder();

std::filesystem::path journalFolder(const std::filesystem::path& data);
std::filesystem::path recordFolder(const std::filesystem::path& data);

// A journal for a run starting at time, in folder: START.keys, or START-2.keys (and so on)
// when a run started in the same second. The file is created empty when it can be.
std::filesystem::path newJournal(const std::filesystem::path& folder,
                                 std::chrono::system_clock::time_point time);

// The record of a journal: records/NAME.json for one in the data folder's journal/ folder,
// else the journal's path with ".json" added.
std::filesystem::path recordPathFor(const std::filesystem::path& journal,
                                    const std::optional<std::filesystem::path>& data);

// The journals (*.keys) of folder that hold keys, the last written first; none when the
// folder is missing. (A run closed before its first key leaves an empty journal: a resume
// goes past it to the evening's.)
std::vector<std::filesystem::path> journalsNewestFirst(const std::filesystem::path& folder);

}  // namespace cuchilla
