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
// wavelength, the zone radius, the average and one reading's uncertainty (that of the camera
// panel's readings for the set they are, as `--reading-uncertainty` states it).
#include <algorithm>
#include <cmath>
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

// Where the intervals of a test of one set come from: the camera panel's uncertainties of
// the readings it found, the one reading uncertainty stated in the panel, or nowhere.
enum class Stated { None, Camera, Panel };

// The camera's uncertainties for the one set the report uses, when its readings are those
// the camera panel found and typed (each within 1e-5 of the four decimals typed:
// `camera_readings`, [{"values", "uncertainty"}], the newest last); else none.
std::vector<double> cameraUncertainty(const TestInput& test, const Options& report,
                                      const json& options) {
  std::vector<const ReadingSet*> used;
  for (std::size_t s = 0; s < test.sets.size(); ++s) {
    if (std::find(report.dropSets.begin(), report.dropSets.end(), s + 1) == report.dropSets.end())
      used.push_back(&test.sets[s]);
  }
  if (used.size() != 1) return {};
  const std::vector<double>& values = used.front()->values;
  const json found = options.value("camera_readings", json::array());
  for (auto entry = found.rbegin(); entry != found.rend(); ++entry) {
    const auto typed = entry->at("values").get<std::vector<double>>();
    const auto uncertainty = entry->at("uncertainty").get<std::vector<double>>();
    if (typed.size() != values.size() || uncertainty.size() != values.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < values.size(); ++i)
      same = same && std::abs(typed[i] - values[i]) <= 1e-5;
    if (same) return uncertainty;
  }
  return {};
}

// The report's options; `test` for the sets the camera's readings may be.
Options reportOptions(const json& options, const TestInput& test, Stated& stated) {
  Options report;
  if (options.value("zone_radius", "mid-point") == "rms") report.zoneRadius = ZoneRadius::Rms;
  if (options.value("average", "mean") == "median") report.average = Average::Median;
  report.dropSets = options.value("drop_sets", std::vector<std::size_t>{});
  report.readingUncertainty = cameraUncertainty(test, report, options);
  stated = report.readingUncertainty.empty() ? Stated::None : Stated::Camera;
  const json panel = options.value("reading_uncertainty", json());
  if (stated == Stated::None && panel.is_number()) {
    report.readingUncertainty = {panel.get<double>()};
    stated = Stated::Panel;
  }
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
// reading's standard uncertainty or null, camera_readings: the readings the camera panel
// typed with their uncertainties, which the one set used takes where it is theirs):
// {"document": the
// report's JSON text, "radii": r0..rN, "profile": the surface there about the best parabola
// in waves, "sets": [{"name", "profile"}], "wavelength_nm", "plot_svg": the plot as
// `cuchilla-report --plot --tolerance` draws it (writers/PlotSvg: the profile and the
// readings within the Millies-Lacroix band), in the page's language, "csv": the zone table as
// `cuchilla-report --format csv` writes it, "stated_uncertainty": "camera" or "panel"
// where the document's reading_uncertainty comes from, else null}.
json reportOf(const cuchilla::page::Request& request) {
  const json& arguments = request.arguments;
  try {
    const json& chosen = arguments.at("options");
    const TestInput test = testOf(arguments.at("record").get<std::string>(),
                                  arguments.at("origin").get<std::string>(), chosen);
    Stated stated = Stated::None;
    const Report report = reduceReport(test, reportOptions(chosen, test, stated));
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
        {"stated_uncertainty", stated == Stated::Camera  ? json("camera")
                               : stated == Stated::Panel ? json("panel")
                                                         : json()},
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
    MaskTexts maskTexts;
    for (std::string* text :
         {&maskTexts.title, &maskTexts.instructions, &maskTexts.zones, &maskTexts.ruler,
          &maskTexts.page, &maskTexts.assembly, &maskTexts.pageRuler})
      *text = tr(text->c_str());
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
