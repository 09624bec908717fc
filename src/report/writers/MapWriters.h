// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outputs of the surface map (docs/map.md), shared by `cuchilla-report map` and the
// page's Map view: the map made of a request (with the mirror's own astigmatism and the
// stand's where pictures of the mirror turned on its stand are given), as text, as JSON
// (format "cuchilla-map", version 1), as the grid's CSV, and as what its plot shows.
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "analysis/SurfaceMap.h"
#include "report/model/MapPicture.h"

namespace cuchilla::report {

// What the map reads and finds, in the test's units, with the factors to mm and nm.
struct MapResult {
  analysis::Disc disc;
  analysis::SurfaceMap map;
  std::optional<analysis::AstigmatismParts> parts;  // with pictures of the mirror turned
  double nmPerUnit = 0, mmPerUnit = 0, wavelengthNm = 0;
};

// The first Zernike term the map reports: piston, tilt and focus are removed.
constexpr int kFirstMapTerm = 5;

// The map of `request` (result.map) and, when `turned` has a series (the pictures of the
// mirror turned by 90° on its stand, on the same grid and target), the astigmatism's parts
// that turn with the mirror and that stay. Throws analysis::MapError as mapSurface does.
void mapInto(MapResult& result, const analysis::MapRequest& request, analysis::MapRequest turned);

// The name of Zernike term `noll` (1 ... 37) in the program's language.
const char* mapTermName(int noll);

nlohmann::ordered_json mapJson(const MapResult& result);
void writeMapText(const MapResult& result, std::ostream& out);
std::string gridCsv(const MapResult& result);
MapPicture mapPicture(const MapResult& result);

}  // namespace cuchilla::report
