// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>

#include "session/Session.h"

namespace cuchilla {

// The header texts of columns 1 to 12, in column order (index 0 is column 1).
inline constexpr std::array<const char*, 12> columnHeaders = {
    "RAD.EXT.",  "RAD.MED.", "ANCH.ZONA", "  DRT(0)", " DRT(1)",  " DRO(1)",
    " ERR.OBS.", "  CORR.",  "ERR.CORR.", "  < KN >", " PEND.TE", " < DH >"};

// The twelve headed columns of the zone table in two blocks inside a frame, until a key.
void showResultsTable(Session& session);

// A value as the table shows it: rounded half up to three decimals (floor(v * 1000 + .5)
// / 1000), held as a single.
float tableValue(float value);

}  // namespace cuchilla
