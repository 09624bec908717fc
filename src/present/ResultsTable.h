#pragma once
#include "app/Session.h"

namespace cuchilla {

// The twelve headed columns of the zone table in two blocks inside a frame, until a key.
void showResultsTable(Session& session);

// A value as the table shows it: rounded half up to three decimals (floor(v * 1000 + .5)
// / 1000), held as a single.
float tableValue(float value);

}  // namespace cuchilla
