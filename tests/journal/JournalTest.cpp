// SPDX-License-Identifier: GPL-3.0-or-later
// The journal through the program: every e2e key script kept in a journal replays to the
// same screens and tones; a resume arrives where the journal stopped and goes on appending;
// a damaged journal resumes to its last complete key; the record reads back bit-exact.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <variant>

#include "app/Run.h"
#include "journal/FileJournalStore.h"
#include "journal/JournalRun.h"
#include "support/Run.h"

namespace cuchilla {
namespace {

using testing::readFile;
using testing::runBinary;
using testing::ScriptRun;
using testing::testOutDir;

const std::filesystem::path kSource = CUCHILLA_SOURCE_DIR;

KeyScript parsed(const std::string& text) {
  KeyScriptResult result = parseKeyScript(text);
  if (auto* error = std::get_if<KeyScriptError>(&result)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<KeyScript>(std::move(result));
}

// The journal's keys with the snaps of the script moved onto it: a snap due before the
// script's key number k (counted over every key, typed ahead or not) goes before the
// journal's step that starts at key k; snaps past the journal's keys are final.
KeyScript withSnapsOf(const KeyScript& script, const KeyScript& journal) {
  std::map<std::size_t, std::vector<std::string>> snapsAt;
  std::size_t keys = 0;
  for (const ScriptStep& step : script.steps()) {
    snapsAt[keys] = step.snaps;
    keys += 1 + step.ahead.size();
  }
  KeyScript merged;
  keys = 0;
  for (const ScriptStep& step : journal.steps()) {
    if (auto found = snapsAt.find(keys); found != snapsAt.end()) {
      for (const std::string& snap : found->second) merged.snap(snap);
      snapsAt.erase(found);
    }
    merged.type(step.key);
    for (const Key key : step.ahead) merged.typeAhead(key);
    keys += 1 + step.ahead.size();
  }
  for (const auto& [at, snaps] : snapsAt) {
    for (const std::string& snap : snaps) merged.snap(snap);
  }
  for (const std::string& snap : script.finalSnaps()) merged.snap(snap);
  return merged;
}

// Every file of a run's output folder, by name.
std::map<std::string, std::string> filesOf(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

ScriptRun headless(const std::filesystem::path& keys, const std::filesystem::path& out,
                   const std::string& more = "") {
  return runBinary("--headless --keys '" + keys.string() + "' --out '" + out.string() + "' " + more,
                   out);
}

struct ScriptCase {
  const char* name;
  std::string keys;
};

// The shipped scripts, and one whose reduction drops a key typed ahead.
std::vector<ScriptCase> e2eScripts() {
  return {
      {"worked-example", readFile(kSource / "examples/worked-example.keys")},
      {"every-choice", readFile(kSource / "tests/e2e/every-choice.keys")},
      {"golden-screens", readFile(kSource / "tests/golden/screens.keys")},
      {"dropped-key",
       "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n{ahead}z{/ahead}{snap menu}1"
       "{ahead}x{/ahead}{snap after-table}2x\n{snap menu-again}"},
  };
}

TEST(Journal, EveryE2eScriptReplaysToTheSameScreensAndTones) {
  const auto dir = testOutDir();
  for (const ScriptCase& c : e2eScripts()) {
    SCOPED_TRACE(c.name);
    const auto keys = dir / (std::string(c.name) + ".keys");
    std::filesystem::create_directories(dir);
    std::ofstream(keys, std::ios::binary) << c.keys;
    const auto journal = dir / (std::string(c.name) + ".journal.keys");
    const ScriptRun original = headless(keys, dir / c.name, "--journal '" + journal.string() + "'");
    EXPECT_EQ(original.stderrText, "");

    const std::string journalText = readFile(journal);
    const auto replayKeys = dir / (std::string(c.name) + ".replay.keys");
    std::ofstream(replayKeys, std::ios::binary)
        << formatKeyScript(withSnapsOf(parsed(c.keys), parsed(journalText)));
    const ScriptRun replay = headless(replayKeys, dir / (std::string(c.name) + "-replay"));
    EXPECT_EQ(replay.status, original.status);
    const auto expected = filesOf(original.dir);
    EXPECT_TRUE(expected.contains("tones.txt"));
    EXPECT_EQ(filesOf(replay.dir), expected);
    EXPECT_TRUE(std::filesystem::exists(journal.string() + ".json"));
  }
}

TEST(Journal, KeysTypedAheadAreWrittenAsTyped) {
  const auto dir = testOutDir();
  std::filesystem::create_directories(dir);
  const auto keys = dir / "dropped.keys";
  std::ofstream(keys, std::ios::binary) << e2eScripts()[3].keys;
  const auto journal = dir / "journal.keys";
  headless(keys, dir / "out", "--journal '" + journal.string() + "'");
  // The reduction's poll takes 'z' and drops it; the table's wait takes the 'x' typed ahead.
  EXPECT_EQ(readFile(journal),
            "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n{ahead}z{/ahead}1x2x\n");
}

// A run cut in the middle of the readings (the script runs out as a closed window would
// leave it), resumed with the rest: the screens are those of one run of the whole script,
// and the journal goes on to hold the whole.
TEST(Journal, AResumeArrivesWhereTheJournalStoppedAndGoesOnAppending) {
  const auto dir = testOutDir();
  std::filesystem::create_directories(dir);
  const std::string first = "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.";
  const std::string rest = "{snap resumed}2\n2.6\n\n{snap menu}1{snap table}x5";
  std::ofstream(dir / "first.keys", std::ios::binary) << first;
  std::ofstream(dir / "rest.keys", std::ios::binary) << rest;
  std::ofstream(dir / "whole.keys", std::ios::binary) << first + rest;
  const auto journal = dir / "journal.keys";

  const ScriptRun cut =
      headless(dir / "first.keys", dir / "cut", "--journal '" + journal.string() + "'");
  EXPECT_EQ(cut.status, 3);
  EXPECT_EQ(readFile(journal), first);

  const ScriptRun resumed =
      headless(dir / "rest.keys", dir / "resumed", "--resume '" + journal.string() + "'");
  const ScriptRun whole = headless(dir / "whole.keys", dir / "whole");
  EXPECT_EQ(resumed.status, 0) << resumed.stderrText;
  EXPECT_EQ(resumed.stderrText, "");
  for (const char* snap : {"resumed.txt", "resumed.png", "menu.txt", "menu.png", "table.png"}) {
    EXPECT_EQ(readFile(resumed.dir / snap), readFile(whole.dir / snap)) << snap;
  }
  EXPECT_EQ(testing::slice(resumed.row("resumed", 25), 0, 29), "      DRO1 zona  2 = mm. ? 1.");
  // Nothing of the replay sounded; the tones after it did.
  EXPECT_EQ(readFile(resumed.dir / "tones.txt"), "");
  EXPECT_EQ(readFile(journal), "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n1x5");
  // The record holds the one reduction, rebuilt by the replay, not twice.
  const auto record = nlohmann::json::parse(readFile(journal.string() + ".json"));
  EXPECT_EQ(record["entries"].size(), 1u);
}

// A journal cut in a key name or holding bytes that are not UTF-8 resumes to its last
// complete key with one message; the damaged text is kept aside and the journal repaired.
TEST(Journal, ADamagedJournalResumesToItsLastCompleteKey) {
  struct DamageCase {
    const char* name;
    std::string text;
    std::string complete;
  };
  const DamageCase cases[] = {
      {"cut-name", "\n200\n1000\n3\n{Backsp", "\n200\n1000\n3\n"},
      {"not-utf8", "\n200\n1000\n3\n\xFF\xFE\x01", "\n200\n1000\n3\n"},
  };
  const auto dir = testOutDir();
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "none.keys") << "";
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto journal = dir / (std::string(c.name) + ".keys");
    std::ofstream(journal, std::ios::binary) << c.text;
    std::ofstream(dir / (std::string(c.name) + ".complete.keys"), std::ios::binary) << c.complete;
    const ScriptRun resumed = headless(dir / "none.keys", dir / (std::string(c.name) + "-resumed"),
                                       "--resume '" + journal.string() + "'");
    const ScriptRun direct = headless(dir / (std::string(c.name) + ".complete.keys"),
                                      dir / (std::string(c.name) + "-direct"));
    EXPECT_EQ(resumed.status, 3);
    EXPECT_EQ(readFile(resumed.dir / "last.png"), readFile(direct.dir / "last.png"));
    EXPECT_EQ(readFile(resumed.dir / "last.txt"), readFile(direct.dir / "last.txt"));
    // One message, naming the journal and saying what was done.
    EXPECT_EQ(std::count(resumed.stderrText.begin(), resumed.stderrText.end(), '\n'), 1)
        << resumed.stderrText;
    EXPECT_NE(resumed.stderrText.find(journal.string() + " está dañado"), std::string::npos)
        << resumed.stderrText;
    EXPECT_NE(resumed.stderrText.find("última tecla completa"), std::string::npos);
    EXPECT_EQ(readFile(journal), c.complete);
    EXPECT_EQ(readFile(journal.string() + ".damaged"), c.text);
  }
}

TEST(Journal, AMissingJournalIsNotResumedNorMade) {
  const auto dir = testOutDir();
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "none.keys") << "";
  const auto missing = dir / "missing.keys";
  const ScriptRun run =
      headless(dir / "none.keys", dir / "out", "--resume '" + missing.string() + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.stderrText, "cuchilla: no se puede leer el diario " + missing.string() +
                                ": No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(std::filesystem::exists(missing.string() + ".lock"));
  EXPECT_FALSE(std::filesystem::exists(missing.string() + ".json"));
}

TEST(Journal, AJournalThatEndsWithTheProgramHasNothingToResume) {
  const auto dir = testOutDir();
  std::filesystem::create_directories(dir);
  const auto journal = dir / "ended.keys";
  std::ofstream(journal, std::ios::binary) << readFile(kSource / "examples/worked-example.keys");
  std::ofstream(dir / "none.keys") << "";
  const ScriptRun resumed =
      headless(dir / "none.keys", dir / "resumed", "--resume '" + journal.string() + "'");
  EXPECT_EQ(resumed.status, 0);
  EXPECT_EQ(resumed.stderrText, "cuchilla: el diario " + journal.string() +
                                    " termina con el fin del programa (opción 5): no queda nada "
                                    "que reanudar\n");
}

// `cuchilla --resume` without a file, when the last journal ends with the program: nothing
// is replayed and no window opens; the newest journal that does not end is named, with the
// command that resumes it.
TEST(Journal, ResumingAnEndedLastJournalNamesTheNewestUnfinishedOne) {
  const std::string ended = readFile(kSource / "examples/worked-example.keys");
  struct Journal {
    const char* name;
    std::string text;
    int hoursAgo;
  };
  const struct {
    const char* what;
    std::vector<Journal> journals;
    const char* unfinished;  // nothing: every journal ends
  } cases[] = {
      {"an older one unfinished",
       {{"2026-12-20T20-00-00", "\n150\n", 3},
        {"2026-12-21T20-00-00", "\n200\n1000\n", 2},
        {"2026-12-22T20-00-00", ended, 1}},
       "2026-12-21T20-00-00"},
      {"every one ended",
       {{"2026-12-20T20-00-00", ended, 2}, {"2026-12-22T20-00-00", ended, 1}},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = testOutDir() / c.what;
    const auto folder = std::filesystem::path(dir.string() + ".home") / "data/cuchilla/journal";
    std::filesystem::create_directories(folder);
    for (const Journal& j : c.journals) {
      const auto path = folder / (std::string(j.name) + ".keys");
      std::ofstream(path, std::ios::binary) << j.text;
      std::filesystem::last_write_time(
          path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(j.hoursAgo));
    }
    const ScriptRun run = runBinary("--resume", dir);
    EXPECT_EQ(run.status, 0);
    std::string expected =
        "cuchilla: el último diario, 2026-12-22T20-00-00, termina con el fin del programa "
        "(opción 5): no queda nada que reanudar\n";
    if (c.unfinished) {
      expected += std::string("cuchilla: el diario más reciente sin terminar es ") + c.unfinished +
                  "; se reanuda con: cuchilla --resume " +
                  (folder / (std::string(c.unfinished) + ".keys")).string() + "\n";
    } else {
      expected += "cuchilla: ningún diario de " + folder.string() + " queda sin terminar\n";
    }
    EXPECT_EQ(run.stderrText, expected);
    EXPECT_EQ(readFile(folder / "2026-12-22T20-00-00.keys"), ended);  // nothing appended
  }
}

// A script run in this process with its journal and record in dir: the test as each
// reduction left it, and the record as saved.
struct RecordedRun {
  std::vector<FoucaultTest> reductions;
  nlohmann::json record;
};

RecordedRun runRecorded(const std::filesystem::path& script, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  HeadlessDevice device(parsed(readFile(script)), dir / "out");
  JournalPlan plan;
  plan.journal = dir / "journal.keys";
  plan.record = dir / "record.json";
  std::ostringstream messages;
  JournalRun journal(device, std::move(plan), messages);
  RecordedRun run;
  const auto listener = journal.reductionListener();
  EXPECT_EQ(runOn(journal.device(),
                  [&](const FoucaultTest& t) {
                    run.reductions.push_back(t);
                    listener(t);
                  }),
            RunEnd::Finished);
  EXPECT_EQ(messages.str(), "");
  run.record = nlohmann::json::parse(readFile(dir / "record.json"));
  return run;
}

// Every number of every entry reads back as the very single the program held.
void expectBitExact(const RecordedRun& run) {
  const nlohmann::json& record = run.record;
  EXPECT_EQ(record["format"], "cuchilla-test-record");
  EXPECT_EQ(record["version"], 2);
  EXPECT_EQ(record["journal"], "journal");
  ASSERT_EQ(record["entries"].size(), run.reductions.size());
  const auto same = [](const nlohmann::json& value, float expected) {
    const float read = static_cast<float>(value.get<double>());
    return std::memcmp(&read, &expected, sizeof read) == 0;
  };
  for (std::size_t e = 0; e < run.reductions.size(); ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    const FoucaultTest& t = run.reductions[e];
    const auto& inputs = record["entries"][e]["inputs"];
    const auto& results = record["entries"][e]["results"];
    EXPECT_TRUE(same(inputs["diameter"], t.setup.diameter));
    EXPECT_TRUE(same(inputs["focal_length"], t.setup.focalLength));
    EXPECT_TRUE(same(inputs["radius_of_curvature"], t.setup.radiusOfCurvature));
    EXPECT_EQ(inputs["zone_count"], t.zoneCount());
    EXPECT_TRUE(same(inputs["conic"], t.setup.conicConstant));
    EXPECT_TRUE(same(inputs["y_magnification"], t.yMagnification));
    EXPECT_TRUE(same(results["correction"], t.correction));
    EXPECT_TRUE(same(results["lambda_fraction"], t.lambdaFraction));
    EXPECT_TRUE(same(results["peak_to_valley"], t.maxPlotHeight - t.minPlotHeight));
    ASSERT_EQ(results["zones"].size(), static_cast<std::size_t>(t.zoneCount()));
    for (int zone = 1; zone <= t.zoneCount(); ++zone) {
      const auto& row = results["zones"][zone - 1];
      EXPECT_TRUE(same(inputs["outer_radii"][zone - 1], t.zones(zone, OuterRadius)));
      EXPECT_TRUE(same(inputs["readings"][zone - 1], t.zones(zone, ObservedReading)));
      EXPECT_EQ(row["zone"], zone);
      const std::pair<const char*, ZoneColumn> columns[] = {
          {"outer_radius", OuterRadius},
          {"mean_radius", MeanRadius},
          {"zone_width", ZoneWidth},
          {"theoretical_reading", TheoreticalReading},
          {"theoretical_relative", TheoreticalRelative},
          {"observed_reading", ObservedReading},
          {"observed_error", ObservedError},
          {"corrected_error", CorrectedError},
          {"slope_factor", SlopeFactor},
          {"slope", Slope},
          {"height_step", HeightStep},
          {"height", Height},
          {"plot_height", PlotHeight}};
      for (const auto& [name, column] : columns) {
        EXPECT_TRUE(same(row[name], t.zones(zone, column))) << name << " of zone " << zone;
      }
      EXPECT_TRUE(same(row["correction"], t.correction));
    }
  }
}

TEST(Journal, TheWorkedExamplesRecordReadsBackBitExact) {
  const RecordedRun run = runRecorded(kSource / "examples/worked-example.keys", testOutDir());
  ASSERT_EQ(run.reductions.size(), 2u);  // the first, and again after the graph's Y
  expectBitExact(run);
  EXPECT_EQ(run.record["entries"][0]["inputs"],
            nlohmann::json::parse(R"({"diameter": 200.0, "focal_length": 1000.0,
              "radius_of_curvature": 2000.0, "zone_count": 3, "conic": -1.0,
              "outer_radii": [40.0, 70.0, 100.0], "readings": [0.0, 1.2, 2.6],
              "y_magnification": 1.0})"));
  EXPECT_EQ(run.record["entries"][0]["results"]["lambda_fraction"], 3.4);
}

// Each reduction adds an entry holding the test as it then stood: the record is the history
// of the run.
TEST(Journal, ARecordKeepsEveryReductionOfTheRunBitExact) {
  const RecordedRun run = runRecorded(kSource / "tests/e2e/every-choice.keys", testOutDir());
  // The first, after the graph, new readings, new parameters, after the graph again.
  ASSERT_EQ(run.reductions.size(), 5u);
  expectBitExact(run);
  const auto& entries = run.record["entries"];
  EXPECT_NE(entries[1]["inputs"]["readings"], entries[2]["inputs"]["readings"]);
  EXPECT_EQ(entries[3]["inputs"]["diameter"], 150.0);
  EXPECT_EQ(entries[3]["inputs"]["y_magnification"], 4.0);
}

// --journals: the data folder's journals, the last written first, with the mirror each holds
// and its last 1/n (a dash before the first reduction).
TEST(Journal, TheListShowsEachJournalsMirrorNewestFirst) {
  const auto dir = testOutDir();
  const auto folder = std::filesystem::path(dir.string() + ".home") / "data/cuchilla/journal";
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& name, const std::string& text, int hoursAgo) {
    std::ofstream(folder / name, std::ios::binary) << text;
    std::filesystem::last_write_time(folder / name, std::filesystem::file_time_type::clock::now() -
                                                        std::chrono::hours(hoursAgo));
  };
  write("2026-12-20T20-00-00.keys", readFile(kSource / "examples/worked-example.keys"), 3);
  write("2026-12-21T20-00-00.keys", "\n150\n1200\n4\n0\n30\n", 1);
  write("2026-12-22T20-00-00.keys", "\n200\n{Bo", 2);
  write("2026-12-23T20-00-00.keys", "", 0);  // a run closed before its first key
  std::ofstream(folder / "notes.txt") << "not a journal";

  const ScriptRun list = runBinary("--journals", dir);
  EXPECT_EQ(list.status, 0) << list.stderrText;
  const std::string expected =
      "diario                   diámetro     focal  zonas      1/n\n"
      "2026-12-21T20-00-00           150      1200      4        -\n"
      "2026-12-22T20-00-00           200         -      -        -  (dañado)\n"
      "2026-12-20T20-00-00           200      1000      3      3.4\n";
  EXPECT_EQ(readFile(dir.string() + ".stdout"), expected);
  // Listing changes nothing.
  EXPECT_EQ(readFile(folder / "2026-12-22T20-00-00.keys"), "\n200\n{Bo");
}

// A journal a run is writing may be read with its last key half written: the list says it
// is being written, not damaged; once the run has let it go, damaged it is.
TEST(Journal, TheListSaysAJournalHeldByARunIsBeingWritten) {
  const auto dir = testOutDir();
  const auto folder = std::filesystem::path(dir.string() + ".home") / "data/cuchilla/journal";
  std::filesystem::create_directories(folder);
  const auto journal = folder / "2026-12-22T20-00-00.keys";
  std::ofstream(journal, std::ios::binary) << "\n200\n{Bo";
  const std::string line = "2026-12-22T20-00-00           200         -      -        -  ";
  {
    const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    FileHold::Found found = FileHold::Found::Other;
    const std::optional<FileHold> held = FileHold::take(fd, found);
    ::close(fd);
    ASSERT_EQ(found, FileHold::Found::Taken);
    const ScriptRun list = runBinary("--journals", dir);
    EXPECT_EQ(list.status, 0) << list.stderrText;
    EXPECT_NE(readFile(dir.string() + ".stdout").find(line + "(en escritura)\n"), std::string::npos)
        << readFile(dir.string() + ".stdout");
  }
  const ScriptRun list = runBinary("--journals", dir);
  EXPECT_NE(readFile(dir.string() + ".stdout").find(line + "(dañado)\n"), std::string::npos)
      << readFile(dir.string() + ".stdout");
}

TEST(Journal, ARecordIsReplacedWholeThroughATemporaryFile) {
  const auto dir = testOutDir();
  std::ostringstream messages;
  FileJournalStore store(dir / "j.keys", dir / "records" / "j.json", messages);
  store.saveRecord("{\"a\": 1}\n");
  store.saveRecord("{\"a\": 2}\n");
  EXPECT_EQ(readFile(dir / "records" / "j.json"), "{\"a\": 2}\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "records" / "j.json.tmp"));
  store.appendKeys("12", false);
  store.appendKeys("{Esc}", true);
  EXPECT_EQ(readFile(dir / "j.keys"), "12{Esc}");
  EXPECT_EQ(messages.str(), "");
}

}  // namespace
}  // namespace cuchilla
