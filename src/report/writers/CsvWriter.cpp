// SPDX-License-Identifier: GPL-3.0-or-later
// The zone table as CSV (RFC 4180: quoted names, CRLF line ends).
#include "report/writers/Format.h"
#include "report/writers/Writers.h"

namespace cuchilla::report {

void writeCsv(const Report& report, std::ostream& out) {
  auto quoted = [](const std::string& text) {
    std::string q = "\"";
    for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  out << "zone,h,width,theoretical";
  for (const ReadingSet& set : report.input.sets) out << "," << quoted(set.name);
  out << ",reading,spread,error,slope,height,outlier,height_lo,height_hi,band_reading,tolerance,"
         "inside\r\n";
  for (std::size_t i = 0; i < report.zones.size(); ++i) {
    const ZoneRow& z = report.zones[i];
    out << i + 1 << "," << format("%.10g", z.h) << "," << format("%.10g", z.width) << ","
        << format("%.10g", z.theoretical);
    for (double r : z.readings) out << "," << format("%.10g", r);
    out << "," << format("%.10g", z.reading) << "," << format("%.10g", z.spread) << ","
        << format("%.10g", z.error) << "," << format("%.10g", z.slope) << ","
        << format("%.10g", z.height) << "," << (z.outlier ? 1 : 0) << ",";
    if (z.heightInterval) {
      out << format("%.10g", z.heightInterval->lo) << "," << format("%.10g", z.heightInterval->hi);
    } else {
      out << ",";
    }
    out << "," << format("%.10g", z.bandReading) << "," << format("%.10g", z.tolerance) << ","
        << (z.inside ? 1 : 0) << "\r\n";
  }
}

}  // namespace cuchilla::report
