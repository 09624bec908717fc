// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/Writers.h"

#include <algorithm>
#include <array>

namespace cuchilla::report {

std::span<const Writer> writers() {
  static constexpr std::array<Writer, 3> table{{
      {"text", ".txt", writeText},
      {"csv", ".csv", writeCsv},
      {"json", ".json", writeJson},
  }};
  return table;
}

const Writer* findWriter(std::string_view name) {
  const auto all = writers();
  const auto it =
      std::find_if(all.begin(), all.end(), [&](const Writer& w) { return w.name == name; });
  return it == all.end() ? nullptr : &*it;
}

}  // namespace cuchilla::report
