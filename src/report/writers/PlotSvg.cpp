// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/PlotSvg.h"

#include <cstdarg>
#include <cstdio>

#include "report/messages/Messages.h"
#include "report/model/Axes.h"
#include "report/writers/Format.h"

namespace cuchilla::report {

namespace {

// printf into a string, for the caller's patterns.
std::string printed(const char* pattern, ...) {
  char line[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(line, sizeof line, pattern, args);
  va_end(args);
  return line;
}

// printf appended to `out`, one element or attribute list at a time.
[[gnu::format(printf, 2, 3)]] void put(std::string& out, const char* pattern, ...) {
  char piece[256];
  va_list args;
  va_start(args, pattern);
  const int length = std::vsnprintf(piece, sizeof piece, pattern, args);
  va_end(args);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof piece) {
    out.append(piece, static_cast<std::size_t>(length));
    return;
  }
  std::string longer(static_cast<std::size_t>(length) + 1, '\0');
  va_start(args, pattern);
  std::vsnprintf(longer.data(), longer.size(), pattern, args);
  va_end(args);
  out.append(longer.data(), static_cast<std::size_t>(length));
}

void line(std::string& out, double x0, double y0, double x1, double y1, const char* style) {
  put(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" %s/>\n", x0, y0, x1, y1, style);
}

void text(std::string& out, double x, double y, double align, const std::string& words,
          const char* style = "") {
  const char* anchor = align >= 1 ? "end" : align > 0 ? "middle" : "start";
  put(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"%s\"%s>", x, y, anchor, style);
  out += xmlEscaped(words);
  out += "</text>\n";
}

// A text's size as an attribute (the document's own is the lines' size, kPlotTextSize).
std::string sized(double size, const char* more = "") {
  return printed(" font-size=\"%g\"%s", size, more);
}

void axisNumber(std::string& out, const PlotNumber& n) {
  text(out, n.x, n.y, n.align, n.text, sized(kPlotNumberSize).c_str());
}

void grid(std::string& out, const PlotGeometry& g, const std::vector<PlotGridLine>& lines) {
  for (const PlotGridLine& l : lines) {
    line(out, g.left, l.y, g.right, l.y, "stroke=\"#d9d9d9\" stroke-width=\"0.5\"");
    axisNumber(out, l.number);
  }
}

// Points as a polygon's list ("x,y x,y") or a path's data ("M x y L x y ...").
void points(std::string& out, const std::vector<PlotPoint>& all, bool path) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (path) {
      put(out, i ? " L %.2f %.2f" : "M %.2f %.2f", all[i].x, all[i].y);
    } else {
      put(out, i ? " %.2f,%.2f" : "%.2f,%.2f", all[i].x, all[i].y);
    }
  }
}

void frame(std::string& out, const PlotGeometry& g, double top, double bottom) {
  put(out,
      "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#000\" "
      "stroke-width=\"0.8\"/>\n",
      g.left, top, g.right - g.left, bottom - top);
}

void band(std::string& out, const PlotGeometry& g, const PlotBand& b, const PlotLines& lines) {
  put(out,
      "<clipPath id=\"band-frame\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>"
      "</clipPath>\n<polygon points=\"",
      g.left, b.top, g.right - g.left, b.bottom - b.top);
  points(out, b.region, false);
  out += "\" fill=\"#d1edd1\" clip-path=\"url(#band-frame)\"/>\n";
  grid(out, g, b.grid);
  frame(out, g, b.top, b.bottom);
  for (const PlotBand::Dot& dot : b.readings) {
    put(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"%s\"/>\n", dot.at.x, dot.at.y,
        dot.inside ? "#0d268c" : "#cc1a1a");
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
  const double pv = 2 * report.bestParabolaSurfaceWaves, rms = 2 * report.rmsSurfaceWaves;
  // The title on one line across the page: smaller, down to the numbers' size, while it is
  // too long; then the test's name shortened from its start (its file's name is its end).
  std::string origin = in.origin;
  const auto title = [&](const std::string& name) {
    return printed(texts.title.c_str(), report.bestParabolaSurfaceWaves, pv, name.c_str());
  };
  const auto fits = [&](const std::string& line, double size) {
    return plotTextBox({0, 0}, 0, size, line, true).right <= plotLineRoom();
  };
  lines.title = title(origin);
  for (lines.titleSize = kPlotTitleSize; lines.titleSize > kPlotNumberSize; lines.titleSize -= 0.5)
    if (fits(lines.title, lines.titleSize)) break;
  while (!fits(lines.title, lines.titleSize) && !origin.empty()) {
    std::size_t next = 1;  // the first character, whole
    while (next < origin.size() && (static_cast<unsigned char>(origin[next]) & 0xc0) == 0x80)
      ++next;
    origin.erase(0, next);
    lines.title = title("…" + origin);
  }
  lines.figures = printed(texts.figures.c_str(), pv, reciprocal(pv, "1/∞").c_str(), rms,
                          reciprocal(rms, "1/∞").c_str(), report.strehl);
  const std::string conic = report.bestConic ? number(*report.bestConic, 0.001) : "-";
  const double chord = 2 * report.chordSurfaceWaves;
  // The mirror and the date on a line of their own, so that a plot kept on its own says
  // what it shows; the reduction's details under it.
  lines.mirror = printed(texts.mirror.c_str(), in.diameter, unit, in.radiusOfCurvature, unit);
  if (in.date) lines.mirror += "   " + in.date->text();
  lines.details = printed((in.sets.size() == 1 ? texts.detailsOne : texts.detailsMany).c_str(),
                          reciprocal(chord, "1/∞").c_str(), conic.c_str(), in.sets.size(), nm);
  const bool several = report.sets.size() > 1;
  lines.legend = several ? texts.averaged : texts.readings;
  if (several) lines.setsLegend = texts.eachSet;
  lines.radius = printed(texts.radius.c_str(), unit);
  lines.nmAxis = texts.nmAxis;
  lines.wavesAxis = printed(texts.wavesAxis.c_str(), nm);
  lines.bandCaption = printed(texts.bandCaption.c_str(), unit);
  lines.bandRadius = printed(texts.bandRadius.c_str(), unit);
  return lines;
}

std::string plotSvg(const PlotGeometry& g, const PlotLines& lines) {
  std::string out;
  put(out,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
      "font-family=\"sans-serif\" font-size=\"%g\" xml:space=\"preserve\">\n"
      "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
      int(g.width), int(g.height), int(g.width), int(g.height), kPlotTextSize);
  if (g.holeRight) {
    put(out, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#e0e0e0\"/>\n",
        g.left, g.top, *g.holeRight - g.left, g.bottom - g.top);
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
  put(out, "<g transform=\"translate(%.2f %.2f) rotate(-90)\">", g.nmName.x, g.nmName.y);
  text(out, 0, 0, 0.5, lines.nmAxis);
  put(out, "</g>\n<g transform=\"translate(%.2f %.2f) rotate(90)\">", g.wavesName.x, g.wavesName.y);
  text(out, 0, 0, 0.5, lines.wavesAxis);
  out += "</g>\n";

  for (const auto& set : g.setLines) {
    out += "<path d=\"";
    points(out, set, true);
    out += "\" fill=\"none\" stroke=\"#3373d9\" stroke-opacity=\"0.45\" stroke-width=\"1\"/>\n";
  }
  out += "<path id=\"profile\" d=\"";
  points(out, g.profile, true);
  put(out,
      "\" fill=\"none\" stroke=\"#0d268c\" stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
      g.profileWidth);
  for (const PlotPoint& p : g.profile) {
    put(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"#0d268c\"/>\n", p.x, p.y,
        g.dotRadius);
  }

  line(out, g.legendFrom, g.readingsLegend.lineY, g.legendTo, g.readingsLegend.lineY,
       "stroke=\"#0d268c\" stroke-width=\"3\"");
  text(out, g.legendText, g.readingsLegend.textY, 0, lines.legend, sized(kPlotNumberSize).c_str());
  if (!g.setLines.empty()) {
    line(out, g.legendFrom, g.setsLegend.lineY, g.legendTo, g.setsLegend.lineY,
         "stroke=\"#3373d9\" stroke-opacity=\"0.6\" stroke-width=\"1\"");
    text(out, g.legendText, g.setsLegend.textY, 0, lines.setsLegend,
         sized(kPlotNumberSize).c_str());
  }
  text(out, g.title.x, g.title.y, 0, lines.title,
       sized(lines.titleSize, " font-weight=\"bold\"").c_str());
  text(out, g.figures.x, g.figures.y, 0, lines.figures);
  text(out, g.mirror.x, g.mirror.y, 0, lines.mirror);
  text(out, g.details.x, g.details.y, 0, lines.details);
  if (g.band) band(out, g, *g.band, lines);
  out += "</svg>\n";
  return out;
}

PlotTexts translatedPlotTexts(std::size_t sets) {
  PlotTexts texts;
  texts.title = tr("surface P-V %.3f waves (wavefront %.3f), best parabola: %s");
  texts.figures = tr("wavefront P-V %.3f waves (%s), RMS %.3f waves (%s), Strehl %.3f");
  texts.mirror = tr("mirror %g %s, R %g %s");
  texts.detailsOne = trn("chord %s   best-fit conic %s   %zu set   %g nm",
                         "chord %s   best-fit conic %s   %zu sets   %g nm", 1);
  texts.detailsMany = trn("chord %s   best-fit conic %s   %zu set   %g nm",
                          "chord %s   best-fit conic %s   %zu sets   %g nm", sets);
  texts.readings = tr("the readings");
  texts.averaged = tr("the averaged readings");
  texts.eachSet = tr("each set on its own");
  texts.radius = tr("radius (%s)");
  texts.nmAxis = tr("surface error (nm)");
  texts.wavesAxis = tr("surface error (waves of %g nm)");
  texts.bandCaption =
      tr("readings about the band's focus (%s), the Millies-Lacroix tolerance shaded");
  texts.bandRadius = tr("zone radius h (%s)");
  return texts;
}

}  // namespace cuchilla::report
