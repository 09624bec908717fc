// SPDX-License-Identifier: GPL-3.0-or-later
// The report in the web page: cuchilla-report's own reading of a test record, reduction and
// JSON writer, compiled into the page, so that the panel beside the screens shows the same
// document as `cuchilla-report --format json` for the same test. Called by page.js.
//
// The test reported is the record's last entry with the entries before it that measured the
// same mirror as further reading sets (the record reader's RecordSets::SameMirror, as
// `cuchilla-report RECORD.json --sets same-mirror` reads it).
// The page's options then set what a record cannot say: the source, the inner edge, the
// wavelength, the zone radius and the average.
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

// Every text is parsed as the record reader parses its record (one parser in the page).
json parsed(std::string_view text) {
  return parseJson(text);
}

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
  return report;
}

// The plot's texts in the page's language: `texts` (JSON, PlotTexts' names: title,
// figures, details_one, details_many, readings, averaged, each_set, radius, nm_axis,
// waves_axis), English where a text is missing.
PlotTexts plotTexts(const json& texts) {
  PlotTexts plot;
  for (const auto& [name, text] : {std::pair<const char*, std::string*>{"title", &plot.title},
                                   {"figures", &plot.figures},
                                   {"details_one", &plot.detailsOne},
                                   {"details_many", &plot.detailsMany},
                                   {"readings", &plot.readings},
                                   {"averaged", &plot.averaged},
                                   {"each_set", &plot.eachSet},
                                   {"radius", &plot.radius},
                                   {"nm_axis", &plot.nmAxis},
                                   {"waves_axis", &plot.wavesAxis}}) {
    *text = texts.value(name, *text);
  }
  return plot;
}

// A result handed to the page: "ok\n" and the text, or "error\n" and what was wrong.
const char* answer(std::string text, bool ok) {
  static std::string held;
  held = (ok ? "ok\n" : "error\n") + std::move(text);
  return held.c_str();
}

std::string problem(const InputError& error) {
  return error.field().empty() ? error.problem() : error.field() + ": " + error.problem();
}

}  // namespace

// The JSON report of the test in `record` (a test record's text, named `origin` as its file
// would be) with `options` (JSON: source, inner_edge, wavelength_nm, zone_radius, average,
// drop_sets: the numbers of the sets left out):
// {"document": the report's JSON text, "radii": r0..rN, "profile": the surface there about
// the best parabola in waves, "sets": [{"name", "profile"}], "wavelength_nm", "plot_svg": the
// plot as `cuchilla-report --plot` draws it (writers/PlotSvg), its texts options.plot_texts}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_report(const char* record, const char* origin,
                                                            const char* options) {
  try {
    const json chosen = parsed(options);
    const Report report = reduceReport(testOf(record, origin, chosen), reportOptions(chosen));
    const std::string document = jsonReport(report);
    // The document as the writer wrote it, and for the plot the profiles it leaves out.
    json sets = json::array();
    for (const SetFigures& set : report.sets)
      sets.push_back({{"name", set.name}, {"profile", set.profile}});
    const json page = {
        {"document", document},
        {"radii", report.radii},
        {"profile", report.profile},
        {"sets", sets},
        {"wavelength_nm", report.input.wavelengthNm},
        {"plot_svg",
         plotSvg(plotGeometry(report),
                 plotLines(report, plotTexts(chosen.value("plot_texts", json::object()))))}};
    return answer(page.dump(), true);
  } catch (const InputError& error) {
    return answer(problem(error), false);
  } catch (const std::exception& error) {
    return answer(error.what(), false);
  }
}

// The Couder mask of that test's zones at true size, as SVG in millimetres, for `paper`
// (A4, Letter, ...), its texts (JSON: title, instructions, zones, ruler, page, assembly,
// page_ruler) in the page's language. The answer is JSON: "sheet", the whole sheet as one
// SVG, and "pages", the SVG of each page it prints on (the sheet itself when it fits the
// paper, else its tiles, as `cuchilla-report mask` prints them).
extern "C" EMSCRIPTEN_KEEPALIVE const char* cuchilla_mask_svg(const char* record,
                                                              const char* origin,
                                                              const char* options,
                                                              const char* paper,
                                                              const char* texts) {
  try {
    const TestInput test = testOf(record, origin, parsed(options));
    MaskRequest request;
    request.units = test.units;
    request.diameter = test.diameter;
    request.focalLength = test.radiusOfCurvature / 2;
    request.innerEdge = test.innerEdge;
    request.edges = test.edges;
    if (!parsePaper(paper, request.paper)) return answer(std::string("bad paper ") + paper, false);
    const MaskLayout layout = maskLayout(request);
    const json words = parsed(texts);
    MaskTexts maskTexts;
    maskTexts.title = words.value("title", "");
    maskTexts.instructions = words.value("instructions", "");
    maskTexts.zones = words.value("zones", "");
    maskTexts.ruler = words.value("ruler", "");
    maskTexts.page = words.value("page", maskTexts.page);
    maskTexts.assembly = words.value("assembly", maskTexts.assembly);
    maskTexts.pageRuler = words.value("page_ruler", maskTexts.pageRuler);
    const MaskPages pages = maskPages(layout, request.paper);
    json document = {{"sheet", maskSvg(request, layout, maskTexts)}, {"pages", json::array()}};
    for (std::size_t i = 0; i < pages.pages.size(); ++i)
      document["pages"].push_back(maskSvgPage(request, layout, pages, i, maskTexts));
    return answer(document.dump(), true);
  } catch (const InputError& error) {
    return answer(problem(error), false);
  } catch (const std::exception& error) {
    return answer(error.what(), false);
  }
}
