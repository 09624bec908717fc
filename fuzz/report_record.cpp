// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: cuchilla-report's JSON test record input, its reduction and its three
// printed forms, on any bytes (the properties are in ReportRecordCheck.h).
#include "ReportRecordCheck.h"
#include "Verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cuchilla::fuzz;
  return verdict(checkReportRecord(bytes(data, size)));
}
