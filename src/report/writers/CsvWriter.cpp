// SPDX-License-Identifier: GPL-3.0-or-later
// The zone table as CSV (RFC 4180: quoted names, CRLF line ends).
#include "report/writers/Format.h"
#include "report/writers/Writers.h"

namespace cuchilla::report {

std::string csvReport(const Report& report) {
  auto quoted = [](const std::string& text) {
    std::string q = "\"";
    for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  auto number = [](double x) { return "," + format("%.10g", x); };
  std::string out = "zone,h,width,theoretical";
  for (const ReadingSet& set : report.input.sets) out += "," + quoted(set.name);
  out +=
      ",reading,spread,error,slope,height,outlier,height_lo,height_hi,band_reading,tolerance,"
      "inside\r\n";
  for (std::size_t i = 0; i < report.zones.size(); ++i) {
    const ZoneRow& z = report.zones[i];
    out += std::to_string(i + 1) + number(z.h) + number(z.width) + number(z.theoretical);
    for (double r : z.readings) out += number(r);
    out += number(z.reading) + number(z.spread) + number(z.error) + number(z.slope) +
           number(z.height) + (z.outlier ? ",1" : ",0");
    out += z.heightInterval ? number(z.heightInterval->lo) + number(z.heightInterval->hi) : ",,";
    out += number(z.bandReading) + number(z.tolerance) + (z.inside ? ",1" : ",0") + "\r\n";
  }
  return out;
}

void writeCsv(const Report& report, std::ostream& out) {
  out << csvReport(report);
}

}  // namespace cuchilla::report
