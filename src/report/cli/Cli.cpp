// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/cli/Cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <fstream>
#include <map>

#include "common/Version.h"
#include "report/cli/CliParts.h"
#include "report/cli/DrawingModule.h"
#include "report/cli/HistoryCommands.h"
#include "report/cli/Map.h"
#include "report/cli/Photos.h"
#include "report/messages/Messages.h"
#include "report/model/ReportReduction.h"
#include "report/readers/Readers.h"
#include "report/writers/Format.h"
#include "report/writers/Writers.h"

namespace cuchilla::report {

namespace {

std::string versionText() {
  return std::string("cuchilla-report (cuchilla) ") + kVersion + "\nCopyright (C) " + kCopyright +
         "\n" +
         tr("License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n") +
         tr("This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.");
}

// CLI11's own words in the help (headings, the usage line's placeholders, the remarks after
// an option) in the language of the other texts, so that the help reads as one text and
// its headings are the ones GNU tools use in that language.
void translateHelpWords(CLI::App& app) {
  const auto formatter = app.get_formatter();
  for (const char* word :
       {"Usage", "OPTIONS", "SUBCOMMAND", "Positionals", "REQUIRED", "Excludes"}) {
    formatter->label(word, tr(word));
  }
  app.option_defaults()->group(tr("Options"));
}

// A whole number from 1 (digits alone, not all zeros): CLI11's own check of a positive
// number would quote the whole range of double, hundreds of digits.
CLI::Validator wholeFromOne(const char* problem, const char* name) {
  return CLI::Validator(
      [problem](const std::string& value) {
        const bool whole = !value.empty() &&
                           value.find_first_not_of("0123456789") == std::string::npos &&
                           value.find_first_not_of('0') != std::string::npos;
        return whole ? std::string() : std::string(problem);
      },
      name);
}

}  // namespace

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App app{tr("Reduces the readings of a Foucault knife-edge test of a telescope mirror: "
                  "the figure about the chord and about the best parabola, the RMS and the "
                  "Strehl ratio, the best-fit conic and every zone."),
               "cuchilla-report"};
  translateHelpWords(app);
  app.set_help_flag("-h,--help", tr("show this help and exit"));
  app.set_version_flag("--version", versionText(), tr("show the version and exit"));
  app.footer(std::string(tr("FILE is a TOML test (see examples/) or a JSON test record of "
                            "cuchilla.\n\n"
                            "Exit status:\n"
                            "  0  done\n"
                            "  1  an output could not be written\n"
                            "  2  bad arguments or bad input\n"
                            "  5  the memory ran out\n\n"
                            "Report bugs to: ")) +
             "<" + kBugReportAddress + ">");

  std::string file;
  int entry = 0;
  Options options;
  std::string format = "text";
  std::string plot;
  app.add_option(tr("FILE"), file, tr("the test: TOML, or a JSON test record"));
  app.add_option("--entry", entry,
                 tr("the entry K (1-based) of a test record; the last by default"))
      ->check(wholeFromOne(tr("K is a whole number from 1"), "K"));
  RecordSets recordSets = RecordSets::Entry;
  CLI::Option* setsOption = addChoice(
      &app, "--sets", recordSets,
      {{"entry", RecordSets::Entry}, {"same-mirror", RecordSets::SameMirror}},
      tr("the reading sets of a test record: its entry alone (default), or same-mirror: with "
         "the entries just before it that measured the same mirror, as the web page reports"));
  CLI::Option* zoneRadiusOption = addChoice(
      &app, "--zone-radius", options.zoneRadius,
      {{"mid", ZoneRadius::MidPoint}, {"rms", ZoneRadius::Rms}, {"balance", ZoneRadius::Balance}},
      tr("the radius of a zone: mid (default), rms or balance"));
  addChoice(&app, "--average", options.average,
            {{"mean", Average::Mean}, {"median", Average::Median}},
            tr("readings of several sets: mean (default) or median"));
  app.add_option("--drop-set", options.dropSets,
                 tr("leave reading set N (1-based) out of the report; may be repeated"))
      ->allow_extra_args(false)
      ->check(wholeFromOne(tr("N is a whole number from 1"), "N"));
  app.add_option("--reading-uncertainty", options.readingUncertainty,
                 tr("the standard uncertainty U of one reading, for the intervals of one set: "
                    "one value for every zone, or U1,U2,... one per zone (the test's units)"))
      ->delimiter(',')
      ->allow_extra_args(false);
  std::vector<std::string> formats;
  for (const Writer& writer : writers()) formats.emplace_back(writer.name);
  app.add_option("--format", format, tr("text (default), csv (the zone table) or json"))
      ->check(CLI::IsMember(formats));
  app.add_option("--plot", plot,
                 tr("also draw the surface error into FILE.svg, FILE.png or FILE.pdf"));
  bool tolerance = false;
  app.add_flag("--tolerance", tolerance,
               tr("also draw the readings within the tolerance band on the plot"));
  app.add_option("--confidence", options.confidence,
                 tr("the confidence of the intervals, 0.5 to 0.999 (default 0.9)"))
      ->check(CLI::Range(0.5, 0.999));

  MaskRequest mask;
  std::string maskOutput, maskTest, paper = "A4";
  CLI::App* maskCommand = app.add_subcommand(
      "mask", tr("Draws a Couder mask to print at true size, on several pages when it is larger "
                 "than the paper, with a ruler to check the scale."));
  maskCommand->group(tr("Subcommands"));
  maskCommand->set_help_flag("-h,--help", tr("show this help and exit"));
  maskCommand->add_option(tr("FILE"), maskTest,
                          tr("a test (TOML or a JSON test record): its diameter, focal length, "
                             "zones and inner edge"));
  // The options a test file gives, which are then refused on the command line.
  std::vector<CLI::Option*> fromTest;
  fromTest.push_back(
      maskCommand->add_option("--diameter", mask.diameter, tr("the mirror's diameter")));
  fromTest.push_back(
      maskCommand->add_option("--focal-length", mask.focalLength, tr("the mirror's focal length")));
  auto* zonesOption =
      maskCommand->add_option("--zones", mask.zoneCount,
                              tr("the number of zones (default: the classic screens' suggestion)"));
  fromTest.push_back(zonesOption);
  fromTest.push_back(maskCommand
                         ->add_option("--edges", mask.edges,
                                      tr("the outer edges r1 ... rN (default: the suggested ones)"))
                         ->delimiter(',')
                         ->excludes(zonesOption));
  fromTest.push_back(maskCommand->add_option("--inner-edge", mask.innerEdge,
                                             tr("where zone 1 starts (default 0)")));
  addChoice(maskCommand, "--units", mask.units, {{"mm", Units::Millimetres}, {"in", Units::Inches}},
            tr("mm (default) or in"));
  fromTest.push_back(maskCommand->get_option("--units"));
  maskCommand->add_option("--paper", paper,
                          tr("A4 (default), A3, Letter, Legal or WIDTHxHEIGHT in millimetres"));
  maskCommand->footer(
      tr("The mask is drawn at true size: print it at 100 %. A mask larger than the paper is "
         "printed on several pages that overlap, with crosses to lay them by."));
  auto* maskOutputOption = maskCommand->add_option(
      "--output", maskOutput, tr("the mask's file: FILE.pdf, or FILE.svg for a single page"));

  HistoryCommands severalTests(app);
  const PhotoCommands photoCommands(app);
  const MapCommand mapCommand(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return finishOutput(out, err);
  } catch (const CLI::CallForVersion&) {
    out << versionText() << "\n";
    return finishOutput(out, err);
  } catch (const CLI::ParseError& error) {
    // The help to read is the subcommand's, when the command line named one.
    const auto named = app.get_subcommands();
    err << "cuchilla-report: " << parseErrorText(error) << "\n"
        << (named.empty() ? std::string(tr("Try 'cuchilla-report --help' for more information."))
                          : formatText(tr("Try 'cuchilla-report %s --help' for more information."),
                                       named.back()->get_name().c_str()))
        << "\n";
    return 2;
  }

  auto usage = [&](const std::string& problem) {
    err << "cuchilla-report: " << problem << "\n"
        << tr("Try 'cuchilla-report --help' for more information.") << "\n";
    return 2;
  };
  auto inputError = [&](const InputError& error) { return reportInputError(error, err); };
  if (photoCommands.parsed()) return photoCommands.run(out, err);
  if (mapCommand.parsed()) return mapCommand.run(out, err);
  DrawingKind kind;
  if (maskCommand->parsed()) {
    auto maskUsage = [&](const std::string& problem) {
      err << "cuchilla-report: " << problem << "\n"
          << tr("Try 'cuchilla-report mask --help' for more information.") << "\n";
      return 2;
    };
    if (maskOutputOption->count() == 0)
      return maskUsage(formatText(tr("%s is needed"), "--output"));
    if (!drawingKind(maskOutput, kind) || kind == DrawingKind::Png) {
      return maskUsage(maskOutput + ": " + tr("the mask is written as FILE.pdf or FILE.svg"));
    }
    if (!parsePaper(paper, mask.paper)) {
      return maskUsage(formatText(tr("%s: not a paper: A3, A4, Letter, Legal or WIDTHxHEIGHT in "
                                     "millimetres (210x297)"),
                                  paper.c_str()));
    }
    if (maskTest.empty()) {
      for (const char* needed : {"--diameter", "--focal-length"}) {
        if (maskCommand->get_option(needed)->count() == 0) {
          return maskUsage(formatText(tr("%s is needed without a test FILE"), needed));
        }
      }
    } else {
      for (const CLI::Option* option : fromTest) {
        if (option->count() > 0) {
          return maskUsage(
              formatText(tr("%s: the test FILE gives it"), option->get_name().c_str()));
        }
      }
    }
    try {
      if (!maskTest.empty()) {
        const TestInput test = readTestFile(maskTest);
        mask.units = test.units;
        mask.diameter = test.diameter;
        mask.focalLength = test.radiusOfCurvature / 2;
        mask.innerEdge = test.innerEdge;
        // A last edge a data sheet rounds past the rim (which the reduction takes, with a
        // warning) is cut out at the rim.
        mask.edges = test.edges;
        for (double& edge : mask.edges) edge = std::min(edge, mask.diameter / 2);
      }
      const MaskLayout layout = maskLayout(mask);
      const MaskPages pages = maskPages(layout, mask.paper);
      if (pages.tiled() && kind != DrawingKind::Pdf) {
        return maskUsage(formatText(tr("%s: a mask on %d pages is written as FILE.pdf"),
                                    maskOutput.c_str(), static_cast<int>(pages.pages.size())));
      }
      drawingModule().drawMask(mask, layout, pages, maskOutput);
    } catch (const InputError& error) {
      return inputError(error);
    } catch (const std::runtime_error& error) {
      err << "cuchilla-report: " << error.what() << "\n";
      return 1;
    }
    return 0;
  }
  if (severalTests.parsed()) return severalTests.run(out, err);
  if (file.empty()) return usage(tr("a test FILE is needed"));
  const bool record = file.size() >= 5 && file.compare(file.size() - 5, 5, ".json") == 0;
  if (entry != 0 && !record) return usage(tr("--entry applies to a JSON test record only"));
  if (setsOption->count() > 0 && !record)
    return usage(tr("--sets applies to a JSON test record only"));
  if (tolerance && plot.empty()) return usage(tr("--tolerance applies to a --plot only"));
  if (!plot.empty() && !drawingKind(plot, kind)) {
    return usage(plot + ": " + tr("the plot is written as FILE.svg, FILE.png or FILE.pdf"));
  }

  Report report;
  try {
    TestInput input = readTestFile(file, entry, recordSets);
    // The test's own zone radius, unless the command line names one.
    if (zoneRadiusOption->count() == 0 && input.zoneRadius) options.zoneRadius = *input.zoneRadius;
    report = reduceReport(input, options);
  } catch (const InputError& error) {
    return inputError(error);
  }
  for (const Warning& warning : report.warnings) {
    err << "cuchilla-report: " << tr("warning") << ": " << report.input.origin << ": "
        << warningText(warning, report.input.units, tr) << "\n";
  }
  if (!plot.empty()) {
    try {
      drawingModule().writePlot(report, plot, tolerance);
    } catch (const std::runtime_error& error) {
      err << "cuchilla-report: " << error.what() << "\n";
      return 1;
    }
  }
  findWriter(format)->write(report, out);
  return finishOutput(out, err);
}

}  // namespace cuchilla::report
