// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/readers/SurfaceTable.h"

#include <toml++/toml.h>

#include <cmath>

#include "report/readers/Readers.h"

namespace cuchilla::report {

namespace {

// Reads the Zernike terms of a test file's surface table and passes over its other top-level keys,
// which the test's own reader deals with. The text is parsed here on its own, and each term must
// hold both noll and nm and nothing else. Errors carry the line of the TOML node at fault, found
// here.
int lineOf(const toml::node& node) {
  return static_cast<int>(node.source().begin.line);
}

}  // namespace

std::vector<SurfaceTerm> readSurfaceTerms(const std::string& text, const std::string& origin) {
  std::vector<SurfaceTerm> out;
  toml::table root;
  try {
    root = toml::parse(text, origin);
  } catch (const toml::parse_error& error) {
    throw InputError(origin, static_cast<int>(error.source().begin.line), "file",
                     std::string(error.description()));
  }
  const auto* surface = root.get("surface");
  if (!surface) return out;
  const auto* table = surface->as_table();
  if (!table) throw InputError(origin, lineOf(*surface), "surface", "must be a table");
  // An empty surface table passes and gives no terms.
  for (const auto& [key, node] : *table) {
    const std::string field = "surface." + std::string(key.str());
    if (key.str() != "zernike") throw InputError(origin, lineOf(node), field, "unknown key");
    const auto* terms = node.as_array();
    if (!terms)
      throw InputError(origin, lineOf(node), field, "must be a list of {noll = J, nm = H}");
    for (std::size_t i = 0; i < terms->size(); ++i) {
      const std::string name = field + "[" + std::to_string(i + 1) + "]";
      const auto* term = (*terms)[i].as_table();
      if (!term) throw InputError(origin, lineOf((*terms)[i]), name, "must be {noll = J, nm = H}");
      SurfaceTerm t;
      bool hasNoll = false, hasNm = false;
      for (const auto& [k, v] : *term) {
        const std::string part = name + "." + std::string(k.str());
        if (k.str() == "noll") {
          // Only a TOML integer is taken, so 5.0 is refused although its value is whole.
          const auto j = v.value_exact<int64_t>();
          if (!j || *j < 1 || *j > 37)
            throw InputError(origin, lineOf(v), part, "must be a whole number from 1 to 37");
          t.noll = static_cast<int>(*j);
          hasNoll = true;
        } else if (k.str() == "nm") {
          // A float is tried first, then an integer, so 40 and 40.0 both give 40.
          std::optional<double> h = v.value_exact<double>();
          if (!h) {
            if (const auto j = v.value_exact<int64_t>()) h = static_cast<double>(*j);
          }
          // TOML can write inf and nan as floats, so the type alone does not make the value
          // usable.
          if (!h || !std::isfinite(*h))
            throw InputError(origin, lineOf(v), part, "must be a number");
          t.nm = *h;
          hasNm = true;
        } else {
          throw InputError(origin, lineOf(v), part, "unknown key");
        }
      }
      // Checked after the loop because the keys may come in either order.
      if (!hasNoll) throw InputError(origin, lineOf(*term), name + ".noll", "missing");
      if (!hasNm) throw InputError(origin, lineOf(*term), name + ".nm", "missing");
      // Terms keep the file's order, and two with the same noll stay separate entries.
      out.push_back(t);
    }
  }
  return out;
}

}  // namespace cuchilla::report
