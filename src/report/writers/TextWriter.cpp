// SPDX-License-Identifier: GPL-3.0-or-later
// The text report for the terminal: the summary first, then the zone table and the sets.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "report/messages/Messages.h"
#include "report/writers/Format.h"
#include "report/writers/Writers.h"

namespace cuchilla::report {

namespace {

// Left-pads (or, with a negative width, right-pads) to a width counted in code points.
std::string pad(const std::string& text, int width) {
  int length = 0;
  for (unsigned char c : text) length += (c & 0xC0) != 0x80;
  const std::string fill(static_cast<std::size_t>(std::max(0, std::abs(width) - length)), ' ');
  return width < 0 ? text + fill : fill + text;
}

// "1/n" of a figure in waves, "-" for a flat profile.
std::string reciprocal(double waves) {
  return waves > 1e-9 ? "1/" + format("%.1f", 1 / waves) : "-";
}

const char* sourceName(Source source) {
  return source == Source::Fixed ? tr("fixed source") : tr("moving source");
}

// Surface and wavefront, nm, waves and 1/n, in one row.
std::string figureRow(const std::string& name, double surfaceWaves, double nmPerWave) {
  std::string row = pad(name, -34);
  for (double waves : {surfaceWaves, 2 * surfaceWaves}) {
    row += pad(format("%.1f", waves * nmPerWave), 9) + pad(format("%.4f", waves), 9) +
           pad(reciprocal(waves), 9) + "   ";
  }
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

}  // namespace

void writeText(const Report& report, std::ostream& out) {
  const TestInput& in = report.input;
  const std::string unit = unitName(in.units);
  const double nm = in.wavelengthNm;
  char line[512];

  out << tr("cuchilla-report") << ": " << printable(in.origin) << "\n";
  std::snprintf(line, sizeof line,
                tr("Mirror %g %s in diameter, R = %g %s (f/%.2f), target conic %g, %s"),
                in.diameter, unit.c_str(), in.radiusOfCurvature, unit.c_str(),
                in.radiusOfCurvature / 2 / in.diameter, in.conic, sourceName(in.source));
  out << line << "\n";
  std::snprintf(line, sizeof line, tr("%zu zones from r0 = %g %s to %g %s; wavelength %g nm"),
                in.edges.size(), in.innerEdge, unit.c_str(), in.edges.back(), unit.c_str(), nm);
  out << line << "\n";
  out << (report.options.zoneRadius == ZoneRadius::Rms
              ? tr("Zone radius h = sqrt((r[i-1]^2 + r[i]^2) / 2) (--zone-radius rms)")
              : tr("Zone radius h = (r[i-1] + r[i]) / 2, the mid-point"))
      << "\n";
  if (in.sets.size() > 1) {
    std::snprintf(line, sizeof line,
                  report.options.average == Average::Median ? tr("Readings: the median of %zu sets")
                                                            : tr("Readings: the mean of %zu sets"),
                  in.sets.size());
    out << line << "\n";
  }

  out << "\n" << pad("", 34) << pad(tr("surface"), -30) << tr("wavefront") << "\n" << pad("", 34);
  for (int i = 0; i < 2; ++i) {
    out << pad(tr("nm"), 9) << pad(tr("waves"), 9) << pad("1/n", 9) << (i == 0 ? "   " : "\n");
  }
  out << figureRow(tr("P-V about the best parabola"), report.bestParabolaSurfaceWaves, nm) << "\n";
  out << figureRow(tr("RMS about the best focus"), report.rmsSurfaceWaves, nm) << "\n";
  out << figureRow(tr("P-V about the chord (classic)"), report.classicSurfaceWaves, nm) << "\n";
  out << "\n";
  std::snprintf(
      line, sizeof line, tr("Classic figure: 1/%s of a surface wave (%s)"),
      format("%g", report.classicOneOverN).c_str(),
      report.classicScreens ? tr("the classic screens' own reduction") : tr("double precision"));
  out << line << "\n";
  std::snprintf(line, sizeof line, tr("Strehl ratio %.4f (Maréchal approximation)"), report.strehl);
  out << line << "\n";
  if (report.bestConic) {
    std::snprintf(line, sizeof line,
                  tr("Best-fit conic b* = %s: surface RMS %s waves, P-V %s waves"),
                  format("%.4f", *report.bestConic).c_str(),
                  format("%.4f", report.bestConicRmsSurfaceWaves).c_str(),
                  format("%.4f", report.bestConicSurfaceWaves).c_str());
  } else {
    std::snprintf(line, sizeof line, "%s", tr("Best-fit conic: the zones cannot determine it"));
  }
  out << line << "\n\n";

  // The zone table.
  std::snprintf(line, sizeof line,
                tr("Zones (lengths and readings in %s, heights about the best parabola)"),
                unit.c_str());
  out << line << "\n";
  out << pad(tr("zone"), 5) << pad("h", 10) << pad(tr("width"), 10) << pad("T", 10);
  for (std::size_t s = 0; s < in.sets.size() && in.sets.size() > 1; ++s) {
    out << pad(tr("set") + std::string(" ") + std::to_string(s + 1), 10);
  }
  out << pad(tr("reading"), 10) << pad(tr("spread"), 11) << pad(tr("error"), 10)
      << pad(tr("slope"), 10) << pad(tr("height nm"), 11) << pad(tr("waves"), 9) << "\n";
  for (std::size_t i = 0; i < report.zones.size(); ++i) {
    const ZoneRow& z = report.zones[i];
    out << pad(std::to_string(i + 1), 5) << pad(format("%.4f", z.h), 10)
        << pad(format("%.4f", z.width), 10) << pad(format("%.4f", z.theoretical), 10);
    for (std::size_t s = 0; s < z.readings.size() && z.readings.size() > 1; ++s) {
      out << pad(format("%.4f", z.readings[s]), 10);
    }
    out << pad(format("%.4f", z.reading), 10) << pad(format("%.4f", z.spread), 11)
        << pad(format("%.4f", z.error), 10) << pad(format("%.4f", z.slope), 10)
        << pad(format("%.1f", z.height * nm), 11) << pad(format("%.4f", z.height), 9)
        << (z.outlier ? "  !" : "") << "\n";
  }
  out << pad("", 5) << "  " << tr("slope: surface slope in waves per") << " " << unit << "\n";

  if (in.sets.size() > 1) {
    out << "\n" << tr("Each set on its own (surface, waves)") << "\n";
    out << pad(tr("set"), -24) << pad(tr("P-V best parabola"), 18) << pad("RMS", 10) << "\n";
    for (const SetFigures& set : report.sets) {
      out << pad(printable(set.name), -24) << pad(format("%.4f", set.bestParabolaSurfaceWaves), 18)
          << pad(format("%.4f", set.surfaceRmsWaves), 10) << "\n";
    }
    for (std::size_t i = 0; i < report.zones.size(); ++i) {
      if (!report.zones[i].outlier) continue;
      std::snprintf(line, sizeof line,
                    tr("! zone %zu: its spread %.4f %s is more than three times the median spread"),
                    i + 1, report.zones[i].spread, unit.c_str());
      out << line << "\n";
    }
  }
}

}  // namespace cuchilla::report
