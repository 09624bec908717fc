// SPDX-License-Identifier: GPL-3.0-or-later
// The TOML input: every key at the top level except the reading sets, [[readings]].
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>

#include "report/model/ReportReduction.h"
#include "report/model/Validation.h"
#include "report/readers/Readers.h"

namespace cuchilla::report {

namespace {

// A key as a field name: as written when bare, else quoted (an empty key is "").
std::string keyName(std::string_view key) {
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
  if (bare) return std::string(key);
  std::string quoted = "\"";
  for (char c : key) quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return quoted + "\"";
}

class TomlReader {
 public:
  TomlReader(std::string_view text, std::string origin, std::vector<std::string> extra = {},
             bool readingsOptional = false)
      : origin_(std::move(origin)), extra_(std::move(extra)), readingsOptional_(readingsOptional) {
    try {
      root_ = toml::parse(text, origin_);
    } catch (const toml::parse_error& error) {
      throw InputError(origin_, static_cast<int>(error.source().begin.line), "TOML",
                       std::string(error.description()));
    }
  }

  TestInput read() {
    TestInput in;
    in.origin = origin_;
    static const char* const known[] = {
        "units",         "diameter", "radius_of_curvature", "focal_length",
        "conic",         "source",   "inner_edge",          "edges",
        "wavelength_nm", "readings", "reading_uncertainty", "date",
        "notes",         "map",      "zone_radius"};
    for (const auto& [key, node] : root_) {
      if (std::find(std::begin(known), std::end(known), key.str()) == std::end(known) &&
          std::find(extra_.begin(), extra_.end(), key.str()) == extra_.end()) {
        fail(key, keyName(key.str()), "unknown key");
      }
    }
    in.units = oneOf<Units>("units", {{"mm", Units::Millimetres}, {"in", Units::Inches}})
                   .value_or(in.units);
    in.diameter = required("diameter");
    const auto* roc = root_.get("radius_of_curvature");
    const auto* focal = root_.get("focal_length");
    if (roc && focal)
      fail(*focal, "focal_length", "give radius_of_curvature or focal_length, not both");
    if (!roc && !focal) fail(0, "radius_of_curvature", "missing (or focal_length)");
    if (roc) {
      in.radiusOfCurvature = number(*roc, "radius_of_curvature");
    } else {
      in.radiusOfCurvature = 2 * number(*focal, "focal_length");
      lines_["radius_of_curvature"] = line(*focal);
    }
    in.conic = optional("conic", in.conic);
    in.source = oneOf<Source>("source", {{"moving", Source::Moving}, {"fixed", Source::Fixed}})
                    .value_or(in.source);
    if (const auto* node = root_.get("date")) in.date = date(*node);
    if (const auto* node = root_.get("notes")) in.notes = text(*node, "notes");
    if (const auto* node = root_.get("map")) {
      in.map = text(*node, "map");
      if (in.map.empty()) fail(*node, "map", "must name the map's JSON file");
    }
    in.zoneRadius = oneOf<ZoneRadius>("zone_radius", {{"mid", ZoneRadius::MidPoint},
                                                      {"rms", ZoneRadius::Rms},
                                                      {"balance", ZoneRadius::Balance}});
    in.innerEdge = optional("inner_edge", 0);
    in.wavelengthNm = optional("wavelength_nm", in.wavelengthNm);
    const auto* edges = root_.get("edges");
    if (!edges) fail(0, "edges", "missing");
    in.edges = numbers(*edges, "edges");

    const auto* readings = root_.get("readings");
    if (!readings && !readingsOptional_) {
      fail(0, "readings", "missing: add at least one [[readings]] set");
    }
    const auto* sets = readings ? readings->as_array() : nullptr;
    if (readings && !sets) fail(*readings, "readings", "must be [[readings]] tables");
    if (readings) lines_["readings"] = line(*readings);
    for (std::size_t s = 0; sets && s < sets->size(); ++s) {
      const std::string field = "readings[" + std::to_string(s + 1) + "]";
      const auto* table = (*sets)[s].as_table();
      if (!table) fail((*sets)[s], field, "must be a table with name and values");
      ReadingSet set;
      set.name = "set " + std::to_string(s + 1);
      for (const auto& [key, node] : *table) {
        if (key.str() == "name") {
          set.name = text(node, field + ".name");
        } else if (key.str() == "values") {
          set.values = numbers(node, field + ".values");
        } else {
          fail(key, field + "." + keyName(key.str()), "unknown key");
        }
      }
      if (!table->get("values")) fail((*sets)[s], field + ".values", "missing");
      in.sets.push_back(std::move(set));
    }
    if (const auto* node = root_.get("reading_uncertainty")) {
      // One value for every zone, or one per zone.
      in.readingUncertainty =
          node->is_array()
              ? numbers(*node, "reading_uncertainty")
              : std::vector<double>(in.edges.size(), number(*node, "reading_uncertainty"));
    }
    // Without sets, the rest is checked as with one set of the right size.
    const bool placeholder = readingsOptional_ && in.sets.empty();
    if (placeholder) in.sets.push_back({"", std::vector<double>(in.edges.size(), 0.0)});
    try {
      validate(in, [this](const std::string& f) { return lineOf(f); });
      if (placeholder) in.sets.clear();
    } catch (const InputError& error) {
      // R given as the focal length is named as the file names it.
      if (focal && error.field() == "radius_of_curvature") {
        throw InputError(error.file(), error.line(), "focal_length", error.problem());
      }
      throw;
    }
    return in;
  }

 private:
  static int line(const toml::node& node) { return static_cast<int>(node.source().begin.line); }
  static int line(const toml::key& key) { return static_cast<int>(key.source().begin.line); }

  [[noreturn]] void fail(int at, const std::string& field, const std::string& problem) const {
    throw InputError(origin_, at, field, problem);
  }
  [[noreturn]] void fail(const toml::node& node, const std::string& field,
                         const std::string& problem) const {
    fail(line(node), field, problem);
  }
  [[noreturn]] void fail(const toml::key& key, const std::string& field,
                         const std::string& problem) const {
    fail(line(key), field, problem);
  }

  double number(const toml::node& node, const std::string& field) {
    lines_[field] = line(node);
    if (const auto v = node.value_exact<double>()) return *v;
    if (const auto v = node.value_exact<int64_t>()) return static_cast<double>(*v);
    fail(node, field, "must be a number");
  }

  // `key`'s value, where given: one of the words, each naming a value ("must be \"a\", \"b\"
  // or \"c\", not ..." for another).
  template <class T>
  std::optional<T> oneOf(const char* key,
                         std::initializer_list<std::pair<const char*, T>> choices) {
    const auto* node = root_.get(key);
    if (!node) return std::nullopt;
    const std::string word = text(*node, key);
    std::string words;
    std::size_t i = 0;
    for (const auto& [name, value] : choices) {
      if (word == name) return value;
      words += std::string(i == 0                    ? ""
                           : i + 1 == choices.size() ? " or "
                                                     : ", ") +
               "\"" + name + "\"";
      ++i;
    }
    fail(*node, key, "must be " + words + ", not \"" + word + "\"");
  }

  std::string text(const toml::node& node, const std::string& field) {
    lines_[field] = line(node);
    if (const auto v = node.value_exact<std::string>()) return *v;
    fail(node, field, "must be a string");
  }

  // A date-time (with its offset, or local) or a date.
  TestDate date(const toml::node& node) {
    lines_["date"] = line(node);
    TestDate out;
    toml::date day;
    if (const auto* v = node.as_date_time()) {
      const toml::date_time& when = v->get();
      day = when.date;
      out.hasTime = true;
      out.hour = when.time.hour;
      out.minute = when.time.minute;
      out.second = when.time.second;
      if (when.offset) out.offsetMinutes = when.offset->minutes;
    } else if (const auto* d = node.as_date()) {
      day = d->get();
    } else {
      fail(node, "date", "must be a date, or a date and time (2026-12-20T21:30:00)");
    }
    out.year = day.year;
    out.month = day.month;
    out.day = day.day;
    return out;
  }

  std::vector<double> numbers(const toml::node& node, const std::string& field) {
    lines_[field] = line(node);
    const auto* array = node.as_array();
    if (!array) fail(node, field, "must be an array of numbers");
    std::vector<double> out;
    for (std::size_t i = 0; i < array->size(); ++i) {
      out.push_back(number((*array)[i], field + "[" + std::to_string(i + 1) + "]"));
    }
    return out;
  }

  double required(const char* key) {
    const auto* node = root_.get(key);
    if (!node) fail(0, key, "missing");
    return number(*node, key);
  }

  double optional(const char* key, double fallback) {
    const auto* node = root_.get(key);
    return node ? number(*node, key) : fallback;
  }

  // The line of a field, or of the nearest field that holds it.
  int lineOf(std::string field) const {
    for (;;) {
      if (const auto it = lines_.find(field); it != lines_.end()) return it->second;
      const auto cut = field.find_last_of(".[");
      if (cut == std::string::npos || cut == 0) return 0;
      field.resize(cut);
    }
  }

  std::string origin_;
  std::vector<std::string> extra_;
  bool readingsOptional_;
  toml::table root_;
  std::map<std::string, int> lines_;
};

}  // namespace

TestInput readToml(std::string_view text, const std::string& origin) {
  return TomlReader(text, origin).read();
}

TestInput readTomlTest(std::string_view text, const std::string& origin,
                       std::vector<std::string> extra) {
  return TomlReader(text, origin, std::move(extra), true).read();
}

}  // namespace cuchilla::report
