// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON of a surface map that `cuchilla-report map --format json` wrote
// ({"format": "cuchilla-map", "version": 1, ...}, docs/map.md), read for what a history
// shows of it: its astigmatism, and the diameter of the mirror it maps.
#include <string>

#include "report/model/History.h"

namespace cuchilla::report {

// InputError naming the file and the field when it is not such a map.
MapAstigmatism readMapAstigmatism(const std::string& path);

}  // namespace cuchilla::report
