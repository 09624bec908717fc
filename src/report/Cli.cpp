#include "report/Cli.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <map>

#include "app/Version.h"
#include "report/Messages.h"
#include "report/Output.h"
#include "report/Readers.h"
#include "report/ReportReduction.h"

namespace cuchilla::report {

namespace {

std::string versionText() {
  return std::string("cuchilla-report (cuchilla) ") + kVersion + "\n" +
         tr("This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.");
}

}  // namespace

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App app{tr("Reduces the readings of a Foucault knife-edge test of a telescope mirror: "
                  "the figure about the chord and about the best parabola, the RMS and the "
                  "Strehl ratio, the best-fit conic and every zone."),
               "cuchilla-report"};
  app.set_help_flag("-h,--help", tr("show this help and exit"));
  app.set_version_flag("--version", versionText(), tr("show the version and exit"));
  app.footer(tr("FILE is a TOML test (see examples/) or a JSON test record of cuchilla.\n"
                "Exit status: 0 done, 1 an output could not be written, 2 bad arguments or "
                "bad input."));

  std::string file;
  int entry = 0;
  Options options;
  std::string format = "text";
  app.add_option("FILE", file, tr("the test: TOML, or a JSON test record"))->required();
  app.add_option("--entry", entry, tr("the entry K (1-based) of a test record; the last by default"))
      ->check(CLI::PositiveNumber);
  app.add_option("--zone-radius", options.zoneRadius, tr("the radius of a zone: mid (default) or rms"))
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, ZoneRadius>{{"mid", ZoneRadius::MidPoint}, {"rms", ZoneRadius::Rms}}));
  app.add_option("--average", options.average, tr("readings of several sets: mean (default) or median"))
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, Average>{{"mean", Average::Mean}, {"median", Average::Median}}));
  app.add_option("--format", format, tr("text (default), csv (the zone table) or json"))
      ->check(CLI::IsMember({"text", "csv", "json"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << versionText() << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "cuchilla-report: " << error.what() << "\n"
        << tr("Try 'cuchilla-report --help' for more information.") << "\n";
    return 2;
  }

  Report report;
  try {
    report = reduceReport(readTestFile(file, entry), options);
  } catch (const InputError& error) {
    err << "cuchilla-report: " << error.file();
    if (error.line() > 0) err << ":" << error.line();
    err << ": " << error.field() << ": " << tr(error.problem().c_str()) << "\n";
    return 2;
  }
  if (format == "json") {
    writeJson(report, out);
  } else if (format == "csv") {
    writeCsv(report, out);
  } else {
    writeText(report, out);
  }
  out.flush();
  return out ? 0 : 1;
}

}  // namespace cuchilla::report
