// SPDX-License-Identifier: GPL-3.0-or-later
// The text report for the terminal: the summary first, then the zone table and the sets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/Utf8.h"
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

const char* sourceName(Source source) {
  return source == Source::Fixed ? tr("fixed source") : tr("moving source");
}

// Surface and wavefront, nm, waves and 1/n, in one row.
std::string figureRow(const std::string& name, double surfaceWaves, double nmPerWave) {
  std::string row = pad(name, -34);
  for (double waves : {surfaceWaves, 2 * surfaceWaves}) {
    // A blank before each column, so that a figure of nine characters or more (1/28903.1)
    // stays apart from the one before it; the columns are nine wide as before.
    row += pad(" " + format("%.1f", waves * nmPerWave), 9) + pad(" " + format("%.4f", waves), 9) +
           pad(" " + reciprocal(waves), 9) + "   ";
  }
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// printf into a string, for the translated patterns.
template <class... Args>
std::string printed(const char* pattern, Args... args) {
  char line[512];
  std::snprintf(line, sizeof line, pattern, args...);
  return line;
}

// A figure in waves and its interval as 1/n: "1/12.6 (1/10.9 – 1/14.8, 90 %)", the worse
// end first; an end at 0 waves is 1/∞. A figure at the noise floor has its bound alone:
// "1/3655.6 (at most 1/1021.9, 90 %)".
std::string reciprocalInterval(double waves, Interval interval, double confidence, bool bound) {
  auto end = [](double w) { return reciprocal(w, "1/∞"); };
  const std::string range = bound ? printed(tr("at most %s"), end(interval.hi).c_str())
                                  : end(interval.hi) + " – " + end(interval.lo);
  return reciprocal(waves) + " (" + range + ", " + format("%g", confidence * 100) + " %)";
}

// A figure and its interval: "0.912 (0.870 – 0.944, 90 %)"; a Strehl ratio whose RMS is at
// the noise floor has its lower bound alone: "1.000 (at least 0.998, 90 %)".
std::string plainInterval(const char* pattern, double value, Interval interval, double confidence,
                          bool bound = false) {
  const std::string range =
      bound ? printed(tr("at least %s"), format(pattern, interval.lo).c_str())
            : format(pattern, interval.lo) + " – " + format(pattern, interval.hi);
  return format(pattern, value) + " (" + range + ", " + format("%g", confidence * 100) + " %)";
}

void writeUncertainty(const Report& report, std::ostream& out) {
  const Uncertainty& u = *report.uncertainty;
  const std::size_t sets = report.input.sets.size();
  out << (u.source == UncertaintySource::Sets
              ? printed(trn("Intervals, wavefront (from the scatter of %zu set):",
                            "Intervals, wavefront (from the scatter of %zu sets):", sets),
                        sets)
              : std::string(tr("Intervals, wavefront (from the stated reading uncertainty, "
                               "simulated):")))
      << "\n";
  const double c = u.confidence;
  auto twice = [](Interval i) { return Interval{2 * i.lo, 2 * i.hi}; };
  // The figure's name, then at least one blank, in a column as wide as the longest name.
  auto label = [](const char* name) { return "  " + pad(name, -33) + " "; };
  out << label(tr("P-V about the best parabola"))
      << reciprocalInterval(2 * report.bestParabolaSurfaceWaves, twice(u.bestParabolaSurfaceWaves),
                            c, u.bestParabolaBound)
      << "\n";
  out << label(tr("P-V about the chord"))
      << reciprocalInterval(2 * report.chordSurfaceWaves, twice(u.chordSurfaceWaves), c,
                            u.chordBound)
      << "\n";
  out << label(tr("RMS about the best focus"))
      << reciprocalInterval(2 * report.rmsSurfaceWaves, twice(u.rmsSurfaceWaves), c, u.rmsBound)
      << "\n";
  out << label(tr("Strehl ratio")) << plainInterval("%.3f", report.strehl, u.strehl, c, u.rmsBound)
      << "\n";
  if (report.bestConic && u.bestConic) {
    out << label(tr("Best-fit conic b*"))
        << plainInterval("%.3f", *report.bestConic, *u.bestConic, c) << "\n";
  }
  if (u.setsForTenPercent > sets) {
    const std::size_t more = u.setsForTenPercent - sets;
    out << "  "
        << printed(trn("%zu more set (%zu in all) would bring the P-V's interval within ±10 %%.",
                       "%zu more sets (%zu in all) would bring the P-V's interval within ±10 %%.",
                       more),
                   more, u.setsForTenPercent)
        << "\n";
  } else if (u.setsForTenPercent > 0) {
    out << "  " << tr("The P-V's interval is within ±10 % of it.") << "\n";
  } else if (u.bestParabolaBound) {
    out << "  " << tr("The P-V is within the readings' noise: its interval is an upper bound.")
        << "\n";
  }
  if (!u.scatteredZones.empty()) {
    std::string list;
    for (std::size_t i : u.scatteredZones) {
      list += (list.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    out << "  "
        << printed(trn("The zone that scatters most: %s.", "The zones that scatter most: %s.",
                       u.scatteredZones.size()),
                   list.c_str())
        << "\n";
  }
}

// A set by its number, with its name where the input gave it one ("2 (first evening)").
std::string setLabel(const NumberedSet& set) {
  if (set.name == "set " + std::to_string(set.number)) return std::to_string(set.number);
  return std::to_string(set.number) + " (" + escapeControls(set.name) + ")";
}

}  // namespace

void writeText(const Report& report, std::ostream& out) {
  const TestInput& in = report.input;
  const std::string unit = unitName(in.units);
  const char* u = unit.c_str();
  const double nm = in.wavelengthNm;
  const std::size_t n = in.edges.size();

  out << tr("cuchilla-report") << ": " << escapeControls(in.origin) << "\n";
  out << printed(tr("Mirror: diameter %g %s, R = %g %s (f/%.2f), target conic %g, %s"), in.diameter,
                 u, in.radiusOfCurvature, u, in.radiusOfCurvature / 2 / in.diameter, in.conic,
                 sourceName(in.source))
      << "\n";
  out << printed(trn("%zu zone from r0 = %g %s to %g %s; wavelength %g nm",
                     "%zu zones from r0 = %g %s to %g %s; wavelength %g nm", n),
                 n, in.innerEdge, u, in.edges.back(), u, nm)
      << "\n";
  out << (report.options.zoneRadius == ZoneRadius::Rms
              ? tr("Zone radius h = sqrt((r[i-1]^2 + r[i]^2) / 2) (--zone-radius rms)")
          : report.options.zoneRadius == ZoneRadius::Balance &&
                  report.options.balanceRadii.size() == n
              ? tr("Zone radius h: where the zone's windows balance on the target's conic, "
                   "traced exactly, the h of that paraxial reading (--zone-radius balance)")
          : report.options.zoneRadius == ZoneRadius::Balance
              ? tr("Zone radius h = sqrt(3/5 (r[i]^5 - r[i-1]^5) / (r[i]^3 - r[i-1]^3)), where "
                   "the zone's windows balance (--zone-radius balance)")
              : tr("Zone radius h = (r[i-1] + r[i]) / 2, the mid-point"))
      << "\n";
  if (in.sets.size() > 1) {
    out << printed(report.options.average == Average::Median
                       ? trn("Readings: the median of %zu set", "Readings: the median of %zu sets",
                             in.sets.size())
                       : trn("Readings: the mean of %zu set", "Readings: the mean of %zu sets",
                             in.sets.size()),
                   in.sets.size())
        << "\n";
  } else if (!in.readingUncertainty.empty()) {
    const auto [least, most] =
        std::minmax_element(in.readingUncertainty.begin(), in.readingUncertainty.end());
    out << printed(*least == *most
                       ? tr("Reading uncertainty %s %s (one standard deviation)")
                       : tr("Reading uncertainty up to %s %s (one standard deviation), per zone"),
                   format("%g", *most).c_str(), u)
        << "\n";
  }

  if (!report.droppedSets.empty()) {
    auto names = [](const std::vector<NumberedSet>& sets) {
      std::string list;
      for (const NumberedSet& set : sets) list += (list.empty() ? "" : ", ") + setLabel(set);
      return list;
    };
    std::vector<NumberedSet> used;
    for (std::size_t s = 0; s < in.sets.size(); ++s)
      used.push_back({report.setNumbers[s], in.sets[s].name});
    out << printed(tr("Sets used: %s; left out (--drop-set): %s"), names(used).c_str(),
                   names(report.droppedSets).c_str())
        << "\n";
  }

  out << "\n" << pad("", 34) << pad(tr("surface"), -30) << tr("wavefront") << "\n" << pad("", 34);
  for (int i = 0; i < 2; ++i) {
    out << pad(tr("nm"), 9) << pad(tr("waves"), 9) << pad("1/n", 9) << (i == 0 ? "   " : "\n");
  }
  out << figureRow(tr("P-V about the best parabola"), report.bestParabolaSurfaceWaves, nm) << "\n";
  out << figureRow(tr("RMS about the best focus"), report.rmsSurfaceWaves, nm) << "\n";
  out << figureRow(tr("P-V about the chord"), report.chordSurfaceWaves, nm) << "\n";
  out << "\n";
  if (report.classic) {
    out << printed(tr("Classic screens' figure: 1/%s of a surface wave (their own reduction)"),
                   format("%g", report.classic->oneOverN).c_str())
        << "\n";
  }
  out << printed(tr("Strehl ratio %.4f (Maréchal approximation)"), report.strehl) << "\n";
  if (report.bestConic) {
    out << printed(tr("Best-fit conic b* = %s: surface RMS %s waves, P-V %s waves"),
                   format("%.4f", *report.bestConic).c_str(),
                   format("%.4f", report.bestConicRmsSurfaceWaves).c_str(),
                   format("%.4f", report.bestConicSurfaceWaves).c_str());
  } else {
    out << tr("Best-fit conic: the zones cannot determine it");
  }
  out << "\n\n";
  if (report.uncertainty) {
    writeUncertainty(report, out);
    out << "\n";
  }

  // The zone table.
  out << printed(tr("Zones (lengths and readings in %s, heights about the best parabola)"), u)
      << "\n";
  const bool intervals = report.uncertainty.has_value();
  out << pad(tr("zone"), 5) << pad("h", 10) << pad(tr("width"), 10) << pad("T", 10);
  for (std::size_t s = 0; s < in.sets.size() && in.sets.size() > 1; ++s) {
    out << pad(tr("set") + std::string(" ") + std::to_string(report.setNumbers[s]), 10);
  }
  out << pad(tr("reading"), 10) << pad(tr("spread"), 11) << pad(tr("error"), 10)
      << pad(tr("slope"), 10) << pad(tr("height nm"), 11) << pad(tr("waves"), 9);
  if (intervals) out << pad(tr("interval nm"), 18);
  out << pad(tr("band"), 10) << pad(tr("±band"), 9) << "  " << tr("in band") << "\n";
  for (std::size_t i = 0; i < report.zones.size(); ++i) {
    const ZoneRow& z = report.zones[i];
    out << pad(std::to_string(i + 1), 5) << pad(format("%.4f", z.h), 10)
        << pad(format("%.4f", z.width), 10) << pad(format("%.4f", z.theoretical), 10);
    for (std::size_t s = 0; s < z.readings.size() && z.readings.size() > 1; ++s) {
      out << pad(format("%.4f", z.readings[s]), 10);
    }
    out << pad(format("%.4f", z.reading), 10) << pad(format("%.4f", z.spread), 11)
        << pad(format("%.4f", z.error), 10) << pad(format("%.4f", z.slope), 10)
        << pad(format("%.1f", z.height * nm), 11) << pad(format("%.4f", z.height), 9);
    if (intervals) {
      out << pad(z.heightInterval ? format("%.1f", z.heightInterval->lo * nm) + " – " +
                                        format("%.1f", z.heightInterval->hi * nm)
                                  : std::string("-"),
                 18);
    }
    out << pad(format("%.4f", z.bandReading), 10) << pad(format("%.4f", z.tolerance), 9) << "  "
        << (z.inside ? tr("inside") : tr("outside")) << (z.outlier ? "  !" : "") << "\n";
  }
  out << pad("", 5) << "  " << printed(tr("slope: surface slope in waves per %s"), u) << "\n";
  const std::size_t outside = static_cast<std::size_t>(std::count_if(
      report.zones.begin(), report.zones.end(), [](const ZoneRow& z) { return !z.inside; }));
  out << pad("", 5) << "  "
      << printed(tr("band: the reading about the band's focus (shift %s %s); ±band: the "
                    "Millies-Lacroix tolerance"),
                 format("%.4f", report.bandShift).c_str(), u)
      << "\n"
      << pad("", 5) << "  "
      << (outside == 0 ? std::string(tr("Every zone keeps its rays within the Airy disc."))
                       : printed(trn("%zu zone sends its rays outside the Airy disc.",
                                     "%zu zones send their rays outside the Airy disc.", outside),
                                 outside))
      << " " << tr("A slope criterion, weaker than the RMS and the Strehl ratio.") << "\n";

  if (in.sets.size() > 1) {
    out << "\n" << tr("Each set on its own (surface, waves)") << "\n";
    out << pad(tr("set"), -24) << pad(tr("P-V best parabola"), 18) << pad("RMS", 10) << "\n";
    for (const SetFigures& set : report.sets) {
      out << pad(escapeControls(set.name), -24)
          << pad(format("%.4f", set.bestParabolaSurfaceWaves), 18)
          << pad(format("%.4f", set.surfaceRmsWaves), 10) << "\n";
    }
    for (std::size_t i = 0; i < report.zones.size(); ++i) {
      if (!report.zones[i].outlier) continue;
      out << printed(
                 tr("! zone %zu: its spread %.4f %s is more than three times the median spread"),
                 i + 1, report.zones[i].spread, u)
          << "\n";
    }
    if (report.farSet) {
      out << printed(tr("! set %s lies far from the others: with it left out no zone above "
                        "is an outlier; --drop-set %zu leaves it out"),
                     setLabel(*report.farSet).c_str(), report.farSet->number)
          << "\n";
    }
  }
}

}  // namespace cuchilla::report
