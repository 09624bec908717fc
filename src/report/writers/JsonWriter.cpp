// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON report (format "cuchilla-report"; its fields are listed in docs/report.md).
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "report/writers/Format.h"
#include "report/writers/Writers.h"

namespace cuchilla::report {

namespace {

using nlohmann::json;

// A single-precision value as the shortest decimal that reads back to the same single
// (3.4f as 3.4, not 3.4000000953674316): the fewest significant digits that read back,
// tried from one up (nine always do); the page's C++ library has no to_chars for floating
// point.
json single(float value) {
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return std::strtod(text, nullptr);
}

json interval(const std::optional<Interval>& i, double scale = 1) {
  if (!i) return nullptr;
  return json::array({i->lo * scale, i->hi * scale});
}

}  // namespace

std::string jsonReport(const Report& report) {
  const TestInput& in = report.input;
  const std::optional<Uncertainty>& u = report.uncertainty;
  auto of = [&](Interval Uncertainty::*member) {
    return u ? std::optional<Interval>((*u).*member) : std::nullopt;
  };
  json j;
  j["format"] = "cuchilla-report";
  j["version"] = kJsonVersion;
  j["confidence"] = report.options.confidence;
  j["input"] = {{"file", in.origin},
                {"units", unitName(in.units)},
                {"diameter", in.diameter},
                {"radius_of_curvature", in.radiusOfCurvature},
                {"conic", in.conic},
                {"source", in.source == Source::Fixed ? "fixed" : "moving"},
                {"inner_edge", in.innerEdge},
                {"edges", in.edges},
                {"wavelength_nm", in.wavelengthNm},
                {"reading_uncertainty",
                 in.readingUncertainty.empty() ? json(nullptr) : json(in.readingUncertainty)},
                {"zone_radius", report.options.zoneRadius == ZoneRadius::Rms       ? "rms"
                                : report.options.zoneRadius == ZoneRadius::Balance ? "balance"
                                                                                   : "mid-point"},
                {"average", report.options.average == Average::Median ? "median" : "mean"}};
  json warnings = json::array();
  for (const Warning& w : report.warnings) {
    warnings.push_back({{"field", w.field},
                        {"edge", w.edge},
                        {"rim", w.rim},
                        {"message", warningText(w, in.units)}});
  }
  j["warnings"] = warnings;
  j["chord"] = {{"surface_pv_waves", report.chordSurfaceWaves},
                {"wavefront_pv_waves", 2 * report.chordSurfaceWaves},
                {"surface_pv_waves_interval", interval(of(&Uncertainty::chordSurfaceWaves))},
                {"wavefront_pv_waves_interval", interval(of(&Uncertainty::chordSurfaceWaves), 2)}};
  if (report.classic) {
    j["classic"] = {{"surface_pv_waves", single(report.classic->surfaceWaves)},
                    {"wavefront_pv_waves", single(2 * report.classic->surfaceWaves)},
                    {"one_over_n", single(report.classic->oneOverN)},
                    {"classic_screens", true}};
  }
  const auto bestParabola = of(&Uncertainty::bestParabolaSurfaceWaves);
  j["best_parabola"] = {{"surface_pv_waves", report.bestParabolaSurfaceWaves},
                        {"wavefront_pv_waves", 2 * report.bestParabolaSurfaceWaves},
                        {"shift", report.bestParabolaShift},
                        {"surface_pv_waves_interval", interval(bestParabola)},
                        {"wavefront_pv_waves_interval", interval(bestParabola, 2)}};
  const auto rms = of(&Uncertainty::rmsSurfaceWaves);
  j["rms"] = {{"surface_waves", report.rmsSurfaceWaves},
              {"wavefront_waves", 2 * report.rmsSurfaceWaves},
              {"strehl", report.strehl},
              {"shift", report.rmsShift},
              {"surface_waves_interval", interval(rms)},
              {"wavefront_waves_interval", interval(rms, 2)},
              {"strehl_interval", interval(of(&Uncertainty::strehl))}};
  j["best_conic"] = {{"conic", report.bestConic ? json(*report.bestConic) : json(nullptr)},
                     {"conic_interval", interval(u ? u->bestConic : std::nullopt)},
                     {"surface_rms_waves", report.bestConicRmsSurfaceWaves},
                     {"surface_pv_waves", report.bestConicSurfaceWaves}};
  j["tolerance"] = {{"shift", report.bandShift}, {"all_inside", report.allInside}};
  json zones = json::array();
  for (const ZoneRow& z : report.zones) {
    zones.push_back({{"h", z.h},
                     {"width", z.width},
                     {"theoretical", z.theoretical},
                     {"readings", z.readings},
                     {"reading", z.reading},
                     {"spread", z.spread},
                     {"error", z.error},
                     {"slope", z.slope},
                     {"height", z.height},
                     {"height_interval", interval(z.heightInterval)},
                     {"outlier", z.outlier},
                     {"tolerance", z.tolerance},
                     {"band_reading", z.bandReading},
                     {"inside", z.inside}});
  }
  j["zones"] = zones;
  json sets = json::array();
  for (const SetFigures& s : report.sets) {
    sets.push_back({{"name", s.name},
                    {"best_parabola_surface_pv_waves", s.bestParabolaSurfaceWaves},
                    {"surface_rms_waves", s.surfaceRmsWaves}});
  }
  j["sets"] = sets;
  // Only where there is one, so that a report of every set reads as it always has.
  auto numbered = [](const NumberedSet& set) {
    return json{{"number", set.number}, {"name", set.name}};
  };
  if (!report.droppedSets.empty()) {
    json dropped = json::array();
    for (const NumberedSet& set : report.droppedSets) dropped.push_back(numbered(set));
    j["dropped_sets"] = dropped;
  }
  if (report.farSet) j["far_set"] = numbered(*report.farSet);
  if (u) {
    json scattered = json::array();
    for (std::size_t i : u->scatteredZones) scattered.push_back(i + 1);
    j["uncertainty"] = {
        {"source", u->source == UncertaintySource::Sets ? "sets" : "reading_uncertainty"},
        {"sets_for_ten_percent", u->setsForTenPercent},
        {"scattered_zones", scattered}};
  } else {
    j["uncertainty"] = nullptr;
  }
  // A file name that is not UTF-8 is written with U+FFFD, not refused.
  return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

void writeJson(const Report& report, std::ostream& out) {
  out << jsonReport(report);
}

}  // namespace cuchilla::report
