// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/model/TestInput.h"

#include <cstdio>

namespace cuchilla::report {

InputError::InputError(std::string file, int line, std::string field, std::string problem)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                         field + ": " + problem),
      file_(std::move(file)),
      line_(line),
      field_(std::move(field)),
      problem_(std::move(problem)) {}

namespace {

std::string english(const CountedProblem& p) {
  char text[256];
  std::snprintf(text, sizeof text, p.n == 1 ? p.singular : p.plural, p.n, p.other);
  return text;
}

}  // namespace

InputError::InputError(std::string file, int line, std::string field, CountedProblem problem)
    : InputError(std::move(file), line, std::move(field), english(problem)) {
  counts_ = problem;
}

double unitsPerMm(Units units) {
  return units == Units::Inches ? 1 / 25.4 : 1.0;
}
const char* unitName(Units units) {
  return units == Units::Inches ? "in" : "mm";
}

}  // namespace cuchilla::report
