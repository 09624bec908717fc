// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The date of a test, by which a mirror's history orders its tests.
#include <optional>
#include <string>

namespace cuchilla::report {

// When a test was made, as written: a TOML date-time (its offset when it has one) or a
// date, or the start of the journal a record entry belongs to.
struct TestDate {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  bool hasTime = false;
  std::optional<int> offsetMinutes;  // east of UTC; none for a local time

  // "2026-12-20 21:30" (seconds when not 0, the offset when given: "+01:00", "Z").
  std::string text() const;
  // ISO 8601, as TOML writes it: "2026-12-20T21:30:00+01:00", "2026-12-20".
  std::string iso() const;
  // Seconds since 1970-01-01 00:00 UTC; a local time is counted as if it were UTC.
  double key() const;
};

// The start time in a journal's name, "2026-12-24T21-05-33" (a "-2" after it for a second
// start in one second); false when the name is not one.
bool journalDate(const std::string& name, TestDate& date);

}  // namespace cuchilla::report
