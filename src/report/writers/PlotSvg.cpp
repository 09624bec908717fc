// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/PlotSvg.h"

#include <cstdio>
#include <string_view>

#include "report/model/Axes.h"
#include "report/writers/Format.h"

namespace cuchilla::report {

namespace {

// printf into a string, for the caller's patterns.
template <class... Args>
std::string printed(const std::string& pattern, Args... args) {
  char line[512];
  std::snprintf(line, sizeof line, pattern.c_str(), args...);
  return line;
}

std::string at(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

struct Svg {
  std::string text;
  Svg& operator<<(std::string_view piece) {
    text += piece;
    return *this;
  }
  Svg& operator<<(double value) { return *this << at(value); }
};

void line(Svg& out, double x0, double y0, double x1, double y1, std::string_view style) {
  out << "<line x1=\"" << x0 << "\" y1=\"" << y0 << "\" x2=\"" << x1 << "\" y2=\"" << y1 << "\" "
      << style << "/>\n";
}

void text(Svg& out, double x, double y, double align, const std::string& words,
          std::string_view style = "") {
  const char* anchor = align >= 1 ? "end" : align > 0 ? "middle" : "start";
  out << "<text x=\"" << x << "\" y=\"" << y << "\" text-anchor=\"" << anchor << "\"" << style
      << ">" << xmlEscaped(words) << "</text>\n";
}

void axisNumber(Svg& out, const PlotNumber& n) {
  text(out, n.x, n.y, n.align, n.text, " font-size=\"11\"");
}

void grid(Svg& out, const PlotGeometry& g, const std::vector<PlotGridLine>& lines) {
  for (const PlotGridLine& l : lines) {
    line(out, g.left, l.y, g.right, l.y, "stroke=\"#d9d9d9\" stroke-width=\"0.5\"");
    axisNumber(out, l.number);
  }
}

std::string points(const std::vector<PlotPoint>& all) {
  std::string list;
  for (const PlotPoint& p : all) list += (list.empty() ? "" : " ") + at(p.x) + "," + at(p.y);
  return list;
}

std::string pathData(const std::vector<PlotPoint>& all) {
  std::string d;
  for (std::size_t i = 0; i < all.size(); ++i)
    d += (i ? " L " : "M ") + at(all[i].x) + " " + at(all[i].y);
  return d;
}

void frame(Svg& out, const PlotGeometry& g, double top, double bottom) {
  out << "<rect x=\"" << g.left << "\" y=\"" << top << "\" width=\"" << g.right - g.left
      << "\" height=\"" << bottom - top
      << "\" fill=\"none\" stroke=\"#000\" stroke-width=\"0.8\"/>\n";
}

void band(Svg& out, const PlotGeometry& g, const PlotBand& b, const PlotLines& lines) {
  out << "<clipPath id=\"band-frame\"><rect x=\"" << g.left << "\" y=\"" << b.top << "\" width=\""
      << g.right - g.left << "\" height=\"" << b.bottom - b.top << "\"/></clipPath>\n";
  out << "<polygon points=\"" << points(b.region)
      << "\" fill=\"#d1edd1\" clip-path=\"url(#band-frame)\"/>\n";
  grid(out, g, b.grid);
  frame(out, g, b.top, b.bottom);
  for (const PlotBand::Dot& dot : b.readings) {
    out << "<circle cx=\"" << dot.at.x << "\" cy=\"" << dot.at.y << "\" r=\"4\" fill=\""
        << (dot.inside ? "#0d268c" : "#cc1a1a") << "\"/>\n";
  }
  text(out, b.caption.x, b.caption.y, 0, lines.bandCaption);
  for (const PlotNumber& n : b.radiusNumbers) axisNumber(out, n);
  text(out, b.radiusName.x, b.radiusName.y, 0.5, lines.bandRadius);
}

}  // namespace

PlotLines plotLines(const Report& report, const PlotTexts& texts) {
  const TestInput& in = report.input;
  const double nm = in.wavelengthNm;
  const char* unit = unitName(in.units);
  PlotLines lines;
  lines.title = printed(texts.title, in.origin.c_str());
  const double pv = 2 * report.bestParabolaSurfaceWaves, rms = 2 * report.rmsSurfaceWaves;
  lines.figures = printed(texts.figures, pv, pv > 0 ? 1 / pv : 0.0, rms, rms > 0 ? 1 / rms : 0.0,
                          report.strehl);
  const std::string conic = report.bestConic ? number(*report.bestConic, 0.001) : "-";
  const double chord = 2 * report.chordSurfaceWaves;
  lines.details = printed(in.sets.size() == 1 ? texts.detailsOne : texts.detailsMany,
                          chord > 0 ? 1 / chord : 0.0, conic.c_str(), in.sets.size(), nm);
  const bool several = report.sets.size() > 1;
  lines.legend = several ? texts.averaged : texts.readings;
  if (several) lines.setsLegend = texts.eachSet;
  lines.radius = printed(texts.radius, unit);
  lines.nmAxis = texts.nmAxis;
  lines.wavesAxis = printed(texts.wavesAxis, nm);
  lines.bandCaption = printed(texts.bandCaption, unit);
  lines.bandRadius = printed(texts.bandRadius, unit);
  return lines;
}

std::string plotSvg(const PlotGeometry& g, const PlotLines& lines) {
  Svg out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << std::to_string(int(g.width))
      << "\" height=\"" << std::to_string(int(g.height)) << "\" viewBox=\"0 0 "
      << std::to_string(int(g.width)) << " " << std::to_string(int(g.height))
      << "\" font-family=\"sans-serif\" font-size=\"12\" xml:space=\"preserve\">\n";
  out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  if (g.holeRight) {
    out << "<rect x=\"" << g.left << "\" y=\"" << g.top << "\" width=\"" << *g.holeRight - g.left
        << "\" height=\"" << g.bottom - g.top << "\" fill=\"#e0e0e0\"/>\n";
  }
  for (const PlotNumber& n : g.radiusNumbers) axisNumber(out, n);
  grid(out, g, g.grid);
  for (const PlotGridLine& tick : g.waveTicks) {
    line(out, g.right, tick.y, g.right + g.waveTick, tick.y,
         "stroke=\"#000\" stroke-width=\"0.5\"");
    axisNumber(out, tick.number);
  }
  for (double x : g.zoneEdges) {
    line(out, x, g.top, x, g.bottom,
         "stroke=\"#8c8c8c\" stroke-width=\"0.5\" stroke-dasharray=\"4 3\"");
  }
  line(out, g.left, g.zeroY, g.right, g.zeroY, "stroke=\"#000\" stroke-width=\"0.8\"");
  frame(out, g, g.top, g.bottom);
  text(out, g.radiusName.x, g.radiusName.y, 0.5, lines.radius);
  out << "<g transform=\"translate(" << g.nmName.x << " " << g.nmName.y << ") rotate(-90)\">";
  text(out, 0, 0, 0.5, lines.nmAxis);
  out << "</g>\n<g transform=\"translate(" << g.wavesName.x << " " << g.wavesName.y
      << ") rotate(90)\">";
  text(out, 0, 0, 0.5, lines.wavesAxis);
  out << "</g>\n";

  for (const auto& set : g.setLines) {
    out << "<path d=\"" << pathData(set)
        << "\" fill=\"none\" stroke=\"#3373d9\" stroke-opacity=\"0.45\" stroke-width=\"1\"/>\n";
  }
  out << "<path id=\"profile\" d=\"" << pathData(g.profile)
      << "\" fill=\"none\" stroke=\"#0d268c\" "
      << "stroke-width=\"" << g.profileWidth << "\" stroke-linejoin=\"round\"/>\n";
  for (const PlotPoint& p : g.profile) {
    out << "<circle cx=\"" << p.x << "\" cy=\"" << p.y << "\" r=\"" << g.dotRadius
        << "\" fill=\"#0d268c\"/>\n";
  }

  line(out, g.legendFrom, g.readingsLegend.lineY, g.legendTo, g.readingsLegend.lineY,
       "stroke=\"#0d268c\" stroke-width=\"3\"");
  text(out, g.legendText, g.readingsLegend.textY, 0, lines.legend, " font-size=\"11\"");
  if (!g.setLines.empty()) {
    line(out, g.legendFrom, g.setsLegend.lineY, g.legendTo, g.setsLegend.lineY,
         "stroke=\"#3373d9\" stroke-opacity=\"0.6\" stroke-width=\"1\"");
    text(out, g.legendText, g.setsLegend.textY, 0, lines.setsLegend, " font-size=\"11\"");
  }
  text(out, g.title.x, g.title.y, 0, lines.title, " font-size=\"15\" font-weight=\"bold\"");
  text(out, g.figures.x, g.figures.y, 0, lines.figures);
  text(out, g.details.x, g.details.y, 0, lines.details);
  if (g.band) band(out, g, *g.band, lines);
  out << "</svg>\n";
  return out.text;
}

}  // namespace cuchilla::report
