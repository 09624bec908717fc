// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/HistoryCommands.h"

#include <cctype>
#include <filesystem>

#include "common/Utf8.h"
#include "report/cli/CliParts.h"
#include "report/cli/DrawingModule.h"
#include "report/messages/Messages.h"
#include "report/model/History.h"
#include "report/readers/MapFile.h"
#include "report/readers/Readers.h"
#include "report/writers/HistoryWriters.h"

namespace cuchilla::report {

namespace {

// The options both commands take: how the tests are reduced, the form and the plot.
void addCommonOptions(CLI::App* command, Options& options, std::string& format, std::string& plot) {
  command->group(tr("Subcommands"));
  command->set_help_flag("-h,--help", tr("show this help and exit"));
  addChoice(
      command, "--zone-radius", options.zoneRadius,
      {{"mid", ZoneRadius::MidPoint}, {"rms", ZoneRadius::Rms}, {"balance", ZoneRadius::Balance}},
      tr("the radius of a zone: mid (default), rms or balance"));
  addChoice(command, "--average", options.average,
            {{"mean", Average::Mean}, {"median", Average::Median}},
            tr("readings of several sets: mean (default) or median"));
  command
      ->add_option("--confidence", options.confidence,
                   tr("the confidence of the intervals, 0.5 to 0.999 (default 0.9)"))
      ->check(CLI::Range(0.5, 0.999));
  command->add_option("--format", format, tr("text (default) or json"))
      ->check(CLI::IsMember({"text", "json"}));
  command->add_option("--plot", plot, tr("also draw it into FILE.svg, FILE.png or FILE.pdf"));
}

bool isRecord(const std::string& path) {
  return path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

// "FILE", or "FILE#K" for entry K of a test record (when no file has the whole name).
HistoryTest readOne(const std::string& name, const Options& options) {
  std::string path = name;
  int entry = 0;
  const auto hash = name.rfind('#');
  if (hash != std::string::npos && hash + 1 < name.size() && hash + 6 >= name.size() &&
      name.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
      !std::filesystem::exists(name)) {
    path = name.substr(0, hash);
    entry = std::stoi(name.substr(hash + 1));  // at most 5 digits
    // Entries count from 1: #0 is no entry (not the last one, which FILE alone names).
    if (entry == 0) throw InputError(path, 0, "entry", "#K counts the entries from 1");
  }
  if (entry == 0) {
    std::vector<TestInput> tests = readTestFileEntries(path);
    return {isRecord(path) ? static_cast<int>(tests.size()) : 0,
            reduceReport(tests.back(), options), std::nullopt};
  }
  return {entry, reduceReport(readTestFile(path, entry), options), std::nullopt};
}

// The map a test names, its file relative to the test's folder.
std::optional<MapAstigmatism> mapOf(const TestInput& test, const std::string& file) {
  if (test.map.empty()) return std::nullopt;
  const std::filesystem::path named(test.map);
  return readMapAstigmatism(
      (named.is_absolute() ? named : std::filesystem::path(file).parent_path() / named).string());
}

}  // namespace

HistoryCommands::HistoryCommands(CLI::App& app) {
  history_ = app.add_subcommand(
      "history", tr("Follows a mirror through its tests: one line per test in date order, with "
                    "the figures about the best parabola, the RMS, the Strehl ratio and the "
                    "best-fit conic."));
  addCommonOptions(history_, options_, format_, plot_);
  history_
      ->add_option(tr("FILE"), files_,
                   tr("the tests: TOML files with their date, and test records (every entry)"))
      ->required();
  history_->footer(tr("The tests must be of one mirror: the same diameter, R within 0.5 %."));
  compare_ = app.add_subcommand(
      "compare", tr("The change of the profile from test A to test B, each about its best "
                    "parabola: where the glass came off and how much."));
  addCommonOptions(compare_, options_, format_, plot_);
  compare_
      ->add_option(tr("A B"), files_,
                   tr("the two tests: TOML files or test records (FILE.json#K for entry K, "
                      "the last by default)"))
      ->required()
      ->expected(2);
}

int HistoryCommands::run(std::ostream& out, std::ostream& err) {
  const bool history = history_->parsed();
  DrawingKind kind;
  if (!plot_.empty() && !drawingKind(plot_, kind)) {
    err << "cuchilla-report: " << plot_ << ": "
        << tr("the plot is written as FILE.svg, FILE.png or FILE.pdf") << "\n"
        << formatText(tr("Try 'cuchilla-report %s --help' for more information."),
                      history ? "history" : "compare")
        << "\n";
    return 2;
  }
  std::vector<HistoryTest> tests;
  try {
    if (history) {
      for (const std::string& file : files_) {
        const std::vector<TestInput> inputs = readTestFileEntries(file);
        const bool record = isRecord(file);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          if (!inputs[i].date) {
            throw InputError(file, 0, record ? "journal" : "date",
                             record ? "missing: the record's journal is not named by its start "
                                      "time, which would date its entries"
                                    : "missing: a test of a history needs its date "
                                      "(date = 2026-12-20T21:30:00)");
          }
          tests.push_back({record ? static_cast<int>(i + 1) : 0, reduceReport(inputs[i], options_),
                           mapOf(inputs[i], file)});
        }
      }
    } else {
      for (const std::string& file : files_) tests.push_back(readOne(file, options_));
    }
  } catch (const InputError& error) {
    return reportInputError(error, err);
  }
  if (const auto mismatch = differentMirror(tests)) {
    err << "cuchilla-report: "
        << formatText(mismatch->diameter
                          ? tr("%s is not of the mirror of %s: a diameter of %g mm, not %g mm")
                          : tr("%s is not of the mirror of %s: R = %g mm, more than 0.5 %% from "
                               "%g mm"),
                      escapeControls(testName(*mismatch->other)).c_str(),
                      escapeControls(testName(*mismatch->first)).c_str(), mismatch->otherMm,
                      mismatch->firstMm)
        << "\n";
    return 2;
  }
  if (const HistoryTest* test = mapOfAnotherMirror(tests)) {
    err << "cuchilla-report: "
        << formatText(tr("%s is not the map of %s: a diameter of %g mm, not %g mm"),
                      escapeControls(test->map->file).c_str(),
                      escapeControls(testName(*test)).c_str(), test->map->diameterMm,
                      test->report.input.diameter / unitsPerMm(test->report.input.units))
        << "\n";
    return 2;
  }

  try {
    if (history) {
      const History sorted = makeHistory(std::move(tests));
      if (!plot_.empty()) drawingModule().writeHistoryPlot(sorted, plot_);
      format_ == "json" ? writeHistoryJson(sorted, out) : writeHistoryText(sorted, out);
    } else {
      const ProfileChange change = compareProfiles(tests[0].report, tests[1].report);
      if (!plot_.empty()) drawingModule().writeComparePlot(History{tests}, plot_);
      format_ == "json" ? writeCompareJson(tests[0], tests[1], change, out)
                        : writeCompareText(tests[0], tests[1], change, out);
    }
  } catch (const InputError& error) {
    return reportInputError(error, err);
  } catch (const std::runtime_error& error) {
    err << "cuchilla-report: " << error.what() << "\n";
    return 1;
  }
  return finishOutput(out, err);
}

}  // namespace cuchilla::report
