// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON report (format "cuchilla-report"; its fields are listed in docs/report.md).
#include <nlohmann/json.hpp>

#include "report/writers/Writers.h"

namespace cuchilla::report {

void writeJson(const Report& report, std::ostream& out) {
  using nlohmann::json;
  const TestInput& in = report.input;
  json j;
  j["format"] = "cuchilla-report";
  j["version"] = kJsonVersion;
  j["input"] = {{"file", in.origin},
                {"units", unitName(in.units)},
                {"diameter", in.diameter},
                {"radius_of_curvature", in.radiusOfCurvature},
                {"conic", in.conic},
                {"source", in.source == Source::Fixed ? "fixed" : "moving"},
                {"inner_edge", in.innerEdge},
                {"edges", in.edges},
                {"wavelength_nm", in.wavelengthNm},
                {"zone_radius", report.options.zoneRadius == ZoneRadius::Rms ? "rms" : "mid-point"},
                {"average", report.options.average == Average::Median ? "median" : "mean"}};
  j["classic"] = {{"surface_pv_waves", report.classicSurfaceWaves},
                  {"wavefront_pv_waves", 2 * report.classicSurfaceWaves},
                  {"one_over_n", report.classicOneOverN},
                  {"classic_screens", report.classicScreens}};
  j["best_parabola"] = {{"surface_pv_waves", report.bestParabolaSurfaceWaves},
                        {"wavefront_pv_waves", 2 * report.bestParabolaSurfaceWaves},
                        {"shift", report.bestParabolaShift}};
  j["rms"] = {{"surface_waves", report.rmsSurfaceWaves},
              {"wavefront_waves", 2 * report.rmsSurfaceWaves},
              {"strehl", report.strehl},
              {"shift", report.rmsShift}};
  j["best_conic"] = {{"conic", report.bestConic ? json(*report.bestConic) : json(nullptr)},
                     {"surface_rms_waves", report.bestConicRmsSurfaceWaves},
                     {"surface_pv_waves", report.bestConicSurfaceWaves}};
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
                     {"outlier", z.outlier}});
  }
  j["zones"] = zones;
  json sets = json::array();
  for (const SetFigures& s : report.sets) {
    sets.push_back({{"name", s.name},
                    {"best_parabola_surface_pv_waves", s.bestParabolaSurfaceWaves},
                    {"surface_rms_waves", s.surfaceRmsWaves}});
  }
  j["sets"] = sets;
  // A file name that is not UTF-8 is written with U+FFFD, not refused.
  out << j.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

}  // namespace cuchilla::report
