// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One knife-edge test as cuchilla-report reads it, from a TOML file or from a test record
// of the interactive program: every length and reading in the input's own unit.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/Source.h"
#include "report/model/TestDate.h"

namespace cuchilla::report {

enum class Units { Millimetres, Inches };
// The radius a zone's reading belongs to: the mid-point of its edges, their RMS, or where the
// zone's two windows balance (the photo readings').
enum class ZoneRadius { MidPoint, Rms, Balance };
using analysis::Source;  // moving: the source travels with the knife

struct ReadingSet {
  std::string name;
  std::vector<double> values;  // one knife position per zone; larger is farther away
};

struct TestInput {
  std::string origin;  // the file it came from, for messages
  Units units = Units::Millimetres;
  double diameter = 0;
  double radiusOfCurvature = 0;
  double conic = -1;  // the target conic constant
  Source source = Source::Moving;
  double innerEdge = 0;       // r0, where zone 1 starts
  std::vector<double> edges;  // r1 < ... < rN
  double wavelengthNm = 560;
  std::vector<ReadingSet> sets;
  // The standard uncertainty of one reading of each zone (input units), for a test of one
  // set: empty when not stated, else one value per zone.
  std::vector<double> readingUncertainty;
  double yMagnification = 1;     // only the classic figure uses it (it cancels out)
  std::optional<TestDate> date;  // when the test was made, where the input says
  std::string notes;             // what was done to the mirror before it
  // The JSON of the test's surface map (what `cuchilla-report map --format json` wrote), as
  // the input names it: relative to the input's folder; empty for none.
  std::string map;
  // The zone radius the input asks its report to use (a TOML test's zone_radius; a test
  // written by the photos command says "balance"), unless the command line names one.
  std::optional<ZoneRadius> zoneRadius;
};

// A problem that counts something: its English text in the singular and the plural for the
// count n (printf patterns taking n, then `other`), so that a translation can choose its own
// plural form. Marked for the catalog by the name `counted`.
struct CountedProblem {
  const char* singular;
  const char* plural;
  unsigned long n;
  unsigned long other;
};
constexpr CountedProblem counted(const char* singular, const char* plural, unsigned long n,
                                 unsigned long other = 0) {
  return {singular, plural, n, other};
}

// Bad input: the file, the line (0 when unknown), the field and what is wrong with it.
class InputError : public std::runtime_error {
 public:
  InputError(std::string file, int line, std::string field, std::string problem);
  InputError(std::string file, int line, std::string field, CountedProblem problem);
  // The problem when it counts something, for its translation; none otherwise.
  const std::optional<CountedProblem>& counts() const { return counts_; }
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& field() const { return field_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  int line_;
  std::string field_;
  std::string problem_;
  std::optional<CountedProblem> counts_;
};

// The limits on the number of zones.
inline constexpr int kMinZones = 2;
inline constexpr int kMaxZones = 64;

// The length of one millimetre in the input's unit.
double unitsPerMm(Units units);
const char* unitName(Units units);  // "mm" or "in"

}  // namespace cuchilla::report
