// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/readers/MapFile.h"

#include <cmath>

#include "report/readers/JsonText.h"
#include "report/readers/Readers.h"

namespace cuchilla::report {

namespace {

using nlohmann::json;

const json& member(const json& object, const std::string& path, const char* key,
                   const std::string& origin) {
  if (!object.is_object() || !object.contains(key))
    throw InputError(origin, 0, path.empty() ? key : path + "." + key, "missing");
  return object.at(key);
}

double number(const json& value, const std::string& field, const std::string& origin) {
  if (!value.is_number()) throw InputError(origin, 0, field, "must be a number");
  return value.get<double>();
}

}  // namespace

MapAstigmatism readMapAstigmatism(const std::string& path) {
  const json root = parseJsonInput(readInputText(path, "is a folder, not a map file"), path);
  if (!root.is_object()) throw InputError(path, 0, "format", "must be \"cuchilla-map\"");
  if (member(root, "", "format", path) != "cuchilla-map")
    throw InputError(path, 0, "format", "must be \"cuchilla-map\"");
  if (member(root, "", "version", path) != 1)
    throw InputError(path, 0, "version", "only version 1 is read");
  MapAstigmatism map;
  map.file = path;
  const json& astigmatism = member(root, "", "astigmatism", path);
  map.nm = number(member(astigmatism, "astigmatism", "nm", path), "astigmatism.nm", path);
  if (!(map.nm >= 0)) throw InputError(path, 0, "astigmatism.nm", "must not be negative");
  map.axisDegrees =
      number(member(astigmatism, "astigmatism", "axis_deg", path), "astigmatism.axis_deg", path);
  if (!(map.axisDegrees >= 0 && map.axisDegrees <= 180))
    throw InputError(path, 0, "astigmatism.axis_deg", "must be from 0 to 180");
  // The cells span the disc's diameter exactly: nx of them, cell_mm each.
  const double cell = number(member(root, "", "cell_mm", path), "cell_mm", path);
  const json& nx = member(member(root, "", "grid", path), "grid", "nx", path);
  if (!nx.is_number_integer() || nx.get<long long>() < 1)
    throw InputError(path, 0, "grid.nx", "must be a whole number of cells, 1 or more");
  if (!(cell > 0)) throw InputError(path, 0, "cell_mm", "must be positive");
  map.diameterMm = cell * static_cast<double>(nx.get<long long>());
  return map;
}

}  // namespace cuchilla::report
