// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON test record the interactive program writes:
//   {"format": "cuchilla-test-record", "version": 2 (or 1),
//    "entries": [{"inputs": {"diameter", "focal_length", "radius_of_curvature",
//                            "zone_count", "conic", "outer_radii", "readings",
//                            "y_magnification"}, "results": {...}}]}
// in millimetres, a moving source, the zones from the centre, one set, 5600 A.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "report/model/ReportReduction.h"
#include "report/model/Validation.h"
#include "report/readers/JsonText.h"
#include "report/readers/Readers.h"

namespace cuchilla::report {

namespace {

using nlohmann::json;

int lineAt(std::string_view text, std::size_t byte) {
  byte = std::min(byte, text.size());
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(byte), '\n'));
}

class RecordReader {
 public:
  explicit RecordReader(std::string origin) : origin_(std::move(origin)) {}

  [[noreturn]] void fail(const std::string& field, const std::string& problem) const {
    throw InputError(origin_, 0, field, problem);
  }
  [[noreturn]] void fail(const std::string& field, CountedProblem problem) const {
    throw InputError(origin_, 0, field, problem);
  }

  const json& member(const json& object, const std::string& path, const char* key) const {
    if (!object.is_object() || !object.contains(key)) fail(path + "." + key, "missing");
    return object.at(key);
  }

  double number(const json& value, const std::string& field) const {
    if (!value.is_number()) fail(field, "must be a number");
    return value.get<double>();
  }

  std::vector<double> numbers(const json& value, const std::string& field) const {
    if (!value.is_array()) fail(field, "must be an array of numbers");
    std::vector<double> out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      out.push_back(number(value[i], field + "[" + std::to_string(i + 1) + "]"));
    }
    return out;
  }

  TestInput read(const json& root, int entry) const {
    if (!root.is_object()) fail("format", "not a cuchilla test record (not a JSON object)");
    const json& format = member(root, "", "format");
    if (format != "cuchilla-test-record") fail("format", "must be \"cuchilla-test-record\"");
    const json& version = member(root, "", "version");
    // Version 1 differs only in a result's name (lambdaFraction), and no result is read.
    if (version != 1 && version != 2) fail("version", "only versions 1 and 2 are read");
    const json& entries = member(root, "", "entries");
    if (!entries.is_array() || entries.empty()) fail("entries", "has no entry");
    const auto count = static_cast<int>(entries.size());
    if (entry < 0 || entry > count) {
      fail("entries",
           counted("has %lu entry, not %lu", "has %lu entries, not %lu",
                   static_cast<unsigned long>(count), static_cast<unsigned long>(entry)));
    }
    const int index = entry == 0 ? count : entry;
    const std::string path = "entries[" + std::to_string(index) + "].inputs";
    const json& inputs = member(entries[static_cast<std::size_t>(index - 1)],
                                "entries[" + std::to_string(index) + "]", "inputs");

    TestInput in;
    in.origin = origin_;
    // The entries of a record carry no time of their own: the journal's start dates them.
    TestDate date;
    if (root.contains("journal") && root["journal"].is_string() &&
        journalDate(root["journal"].get<std::string>(), date)) {
      in.date = date;
    }
    in.diameter = number(member(inputs, path, "diameter"), path + ".diameter");
    if (inputs.contains("radius_of_curvature")) {
      in.radiusOfCurvature = number(inputs["radius_of_curvature"], path + ".radius_of_curvature");
    } else {
      in.radiusOfCurvature =
          2 * number(member(inputs, path, "focal_length"), path + ".focal_length");
    }
    in.conic = number(member(inputs, path, "conic"), path + ".conic");
    in.edges = numbers(member(inputs, path, "outer_radii"), path + ".outer_radii");
    in.sets.push_back({"readings", numbers(member(inputs, path, "readings"), path + ".readings")});
    if (inputs.contains("y_magnification")) {
      in.yMagnification = number(inputs["y_magnification"], path + ".y_magnification");
    }
    if (inputs.contains("zone_count")) {
      const double zones = number(inputs["zone_count"], path + ".zone_count");
      if (zones != static_cast<double>(in.edges.size())) {
        fail(path + ".zone_count", counted("does not match the %lu outer radius",
                                           "does not match the %lu outer radii", in.edges.size()));
      }
    }
    // The record's fields, named as the reduction names them.
    try {
      validate(in, {});
    } catch (const InputError& error) {
      std::string field = error.field();
      static const std::pair<const char*, const char*> renames[] = {
          {"edges", "outer_radii"}, {"readings[1].values", "readings"}};
      for (const auto& [from, to] : renames) {
        if (field.rfind(from, 0) == 0) field = to + field.substr(std::string(from).size());
      }
      if (error.counts()) fail(path + "." + field, *error.counts());
      fail(path + "." + field, error.problem());
    }
    return in;
  }

 private:
  std::string origin_;
};

bool sameMirror(const TestInput& a, const TestInput& b) {
  return a.diameter == b.diameter && a.radiusOfCurvature == b.radiusOfCurvature &&
         a.conic == b.conic && a.edges == b.edges;
}

}  // namespace

json parseJsonInput(std::string_view text, const std::string& origin) {
  try {
    return parseJson(text);
  } catch (const json::parse_error& error) {
    throw InputError(origin, lineAt(text, error.byte == 0 ? 0 : error.byte - 1), "JSON",
                     "syntax error");
  } catch (const json::out_of_range&) {
    // The parser says no more than that a number overflowed (1e400), not where.
    throw InputError(origin, 0, "JSON", "a number is out of the range of double precision");
  }
}

TestInput readRecord(std::string_view text, const std::string& origin, int entry, RecordSets sets) {
  const json root = parseJsonInput(text, origin);
  const RecordReader reader(origin);
  TestInput test = reader.read(root, entry);
  if (sets == RecordSets::Entry) return test;
  const int reported = entry == 0 ? static_cast<int>(root["entries"].size()) : entry;
  std::vector<ReadingSet> found = test.sets;
  for (int earlier = reported - 1; earlier >= 1; --earlier) {
    const TestInput before = reader.read(root, earlier);
    if (!sameMirror(before, test)) break;
    if (before.sets.front().values != found.front().values)
      found.insert(found.begin(), before.sets.front());
  }
  if (found.size() > 1) {
    for (std::size_t i = 0; i < found.size(); ++i) found[i].name = "set " + std::to_string(i + 1);
  }
  test.sets = std::move(found);
  return test;
}

std::vector<TestInput> readRecordEntries(std::string_view text, const std::string& origin) {
  const json root = parseJsonInput(text, origin);
  const RecordReader reader(origin);
  std::vector<TestInput> tests{reader.read(root, 1)};
  for (int entry = 2; entry <= static_cast<int>(root["entries"].size()); ++entry) {
    tests.push_back(reader.read(root, entry));
  }
  return tests;
}

}  // namespace cuchilla::report
