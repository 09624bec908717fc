// SPDX-License-Identifier: GPL-3.0-or-later
// The report in the web page: cuchilla-report's own reading of a test record, reduction and
// JSON writer, compiled into the page, so that the panel beside the screens shows the same
// document as `cuchilla-report --format json` for the same test. The report panel
// (report.js) calls it through the page's boundary (Boundary.h).
//
// The test reported is the record's last entry with the entries before it that measured the
// same mirror as further reading sets (the record reader's RecordSets::SameMirror, as
// `cuchilla-report RECORD.json --sets same-mirror` reads it).
// The page's options then set what a record cannot say: the source, the inner edge, the
// wavelength, the zone radius, the average and one reading's uncertainty (as
// `--reading-uncertainty` states it: the panel's, or the camera panel's for its readings).
#include <nlohmann/json.hpp>
#include <string>

#include "page/Boundary.h"
#include "report/messages/Messages.h"
#include "report/model/MaskGeometry.h"
#include "report/model/PlotGeometry.h"
#include "report/model/ReportReduction.h"
#include "report/readers/JsonText.h"
#include "report/readers/Readers.h"
#include "report/writers/MaskSvg.h"
#include "report/writers/PlotSvg.h"
#include "report/writers/Writers.h"

namespace {

using namespace cuchilla::report;
using nlohmann::json;

// The test of record `text` (named `origin`) with its sets, the options applied.
TestInput testOf(const std::string& text, const std::string& origin, const json& options) {
  TestInput test = readRecord(text, origin, 0, RecordSets::SameMirror);
  if (options.value("source", "moving") == "fixed") test.source = Source::Fixed;
  test.innerEdge = options.value("inner_edge", 0.0);
  test.wavelengthNm = options.value("wavelength_nm", 560.0);
  return test;
}

Options reportOptions(const json& options) {
  Options report;
  if (options.value("zone_radius", "mid-point") == "rms") report.zoneRadius = ZoneRadius::Rms;
  if (options.value("average", "mean") == "median") report.average = Average::Median;
  report.dropSets = options.value("drop_sets", std::vector<std::size_t>{});
  report.readingUncertainty = options.value("reading_uncertainty", std::vector<double>{});
  return report;
}

std::string problem(const InputError& error) {
  return error.field().empty() ? error.problem() : error.field() + ": " + error.problem();
}

// The refusal of a record or options the report cannot take, in the reader's words.
[[noreturn]] void refuse(const InputError& error) {
  throw cuchilla::page::Refusal(problem(error));
}

// "report.report": the JSON report of the test in `record` (a test record's text, named
// `origin` as its file would be) with `options` (source, inner_edge, wavelength_nm,
// zone_radius, average, drop_sets: the numbers of the sets left out, reading_uncertainty: one
// value for every zone, one per zone, or none): {"document": the
// report's JSON text, "radii": r0..rN, "profile": the surface there about the best parabola
// in waves, "sets": [{"name", "profile"}], "wavelength_nm", "plot_svg": the plot as
// `cuchilla-report --plot --tolerance` draws it (writers/PlotSvg: the profile and the
// readings within the Millies-Lacroix band), in the page's language, "csv": the zone table as
// `cuchilla-report --format csv` writes it}.
json reportOf(const cuchilla::page::Request& request) {
  const json& arguments = request.arguments;
  try {
    const json& chosen = arguments.at("options");
    const Report report = reduceReport(testOf(arguments.at("record").get<std::string>(),
                                              arguments.at("origin").get<std::string>(), chosen),
                                       reportOptions(chosen));
    const std::string document = jsonReport(report);
    // The document as the writer wrote it, and for the plot the profiles it leaves out.
    json sets = json::array();
    for (const SetFigures& set : report.sets)
      sets.push_back({{"name", set.name}, {"profile", set.profile}});
    return {
        {"document", document},
        {"radii", report.radii},
        {"profile", report.profile},
        {"sets", sets},
        {"wavelength_nm", report.input.wavelengthNm},
        {"csv", csvReport(report)},
        {"plot_svg", plotSvg(plotGeometry(report, true),
                             plotLines(report, translatedPlotTexts(report.input.sets.size())))}};
  } catch (const InputError& error) {
    refuse(error);
  }
}

// "report.mask": the Couder mask of that test's zones at true size, as SVG in
// millimetres, for `paper` (A4, Letter, ...), its texts in the page's language: {"sheet", the whole
// sheet as one SVG, "pages", the SVG of each page it prints on (the sheet itself when it fits the
// paper, else its tiles, as `cuchilla-report mask` prints them)}.
json maskOf(const cuchilla::page::Request& request) {
  const json& arguments = request.arguments;
  try {
    const TestInput test =
        testOf(arguments.at("record").get<std::string>(), arguments.at("origin").get<std::string>(),
               arguments.at("options"));
    MaskRequest mask;
    mask.units = test.units;
    mask.diameter = test.diameter;
    mask.focalLength = test.radiusOfCurvature / 2;
    mask.innerEdge = test.innerEdge;
    mask.edges = test.edges;
    const std::string paper = arguments.at("paper").get<std::string>();
    if (!parsePaper(paper, mask.paper)) throw cuchilla::page::Refusal("bad paper " + paper);
    const MaskLayout layout = maskLayout(mask);
    // Its texts in the page's language, from the catalog the command line's mask reads.
    const MaskTexts maskTexts = translatedMaskTexts();
    const MaskPages pages = maskPages(layout, mask.paper);
    json document = {{"sheet", maskSvg(mask, layout, maskTexts)}, {"pages", json::array()}};
    for (std::size_t i = 0; i < pages.pages.size(); ++i)
      document["pages"].push_back(maskSvgPage(mask, layout, pages, i, maskTexts));
    return document;
  } catch (const InputError& error) {
    refuse(error);
  }
}

}  // namespace

std::vector<cuchilla::page::Call> cuchilla::page::reportCalls() {
  return {{"report.report", reportOf}, {"report.mask", maskOf}};
}
