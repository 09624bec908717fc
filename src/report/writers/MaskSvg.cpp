// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/MaskSvg.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace cuchilla::report {

namespace {

constexpr double kPoint = 25.4 / 72;  // mm

// The sheet's text, written piece by piece.
struct Sheet {
  std::string text;
  Sheet& operator<<(std::string_view piece) {
    text += piece;
    return *this;
  }
  Sheet& operator<<(int value) { return *this << std::to_string(value); }
};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string length(double value, Units units) {
  char text[32];
  std::snprintf(text, sizeof text, units == Units::Inches ? "%.3f" : "%.1f", value);
  return text;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void text(Sheet& out, double x, double y, double size, const std::string& words, double align = 0,
          bool bold = false) {
  const char* anchor = align >= 1 ? "end" : align > 0 ? "middle" : "start";
  out << "<text x=\"" << number(x) << "\" y=\"" << number(y) << "\" font-size=\"" << number(size)
      << "\" text-anchor=\"" << anchor << "\"" << (bold ? " font-weight=\"bold\"" : "") << ">"
      << escaped(words) << "</text>\n";
}

// The point at radius r and angle a about the centre (cx, cy).
std::string at(const MaskLayout& layout, double r, double a) {
  return number(layout.cx + r * std::cos(a)) + " " + number(layout.cy + r * std::sin(a));
}

}  // namespace

std::string maskSvg(const MaskRequest& request, const MaskLayout& layout, const MaskTexts& texts) {
  Sheet out;
  const Units units = request.units;
  const char* unit = unitName(units);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(layout.width)
      << "mm\" height=\"" << number(layout.height) << "mm\" viewBox=\"0 0 " << number(layout.width)
      << " " << number(layout.height) << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<g font-family=\"sans-serif\" fill=\"black\">\n";
  char title[512];
  std::snprintf(title, sizeof title, texts.title.c_str(), length(request.diameter, units).c_str(),
                unit, length(request.focalLength, units).c_str(), unit,
                request.focalLength / request.diameter, layout.radii.size() - 1);
  text(out, layout.margin, layout.titleY, 13 * kPoint, title, 0, true);
  text(out, layout.margin, layout.instructionsY, 8.5 * kPoint, texts.instructions);
  std::string table = texts.zones + " (" + unit + "):";
  for (std::size_t i = 1; i < layout.radii.size(); ++i) {
    table += "  " + std::to_string(i) + ": " + length(layout.radii[i - 1], units) + "-" +
             length(layout.radii[i], units);
  }
  text(out, layout.margin, layout.tableY, 8.5 * kPoint, table);
  out << "</g>\n";

  // The openings: annular sectors, clockwise as printed from `from` to `to`.
  out << "<g fill=\"#c7c7c7\" stroke=\"black\" stroke-width=\"" << number(0.5 * kPoint) << "\">\n";
  for (const MaskOpening& o : layout.openings) {
    const int large = o.to - o.from > M_PI ? 1 : 0;
    out << "<path class=\"opening\" data-zone=\"" << o.zone << "\" d=\"M "
        << at(layout, o.outer, o.from) << " A " << number(o.outer) << " " << number(o.outer)
        << " 0 " << large << " 1 " << at(layout, o.outer, o.to) << " L "
        << at(layout, o.inner, o.to) << " A " << number(o.inner) << " " << number(o.inner) << " 0 "
        << large << " 0 " << at(layout, o.inner, o.from) << " Z\"/>\n";
  }
  out << "</g>\n<g font-family=\"sans-serif\" fill=\"black\">\n";
  for (const MaskLabel& label : layout.labels)
    text(out, label.x, label.y, label.size, label.text, label.align);
  out << "</g>\n";

  // The mirror's outline within its band, the central hole, the diameter and the centre.
  out << "<clipPath id=\"band\"><rect x=\"0\" y=\"" << number(layout.outlineTop) << "\" width=\""
      << number(layout.width) << "\" height=\"" << number(layout.outlineBottom - layout.outlineTop)
      << "\"/></clipPath>\n"
      << "<g fill=\"none\" stroke=\"black\">\n"
      << "<circle id=\"outline\" clip-path=\"url(#band)\" cx=\"" << number(layout.cx) << "\" cy=\""
      << number(layout.cy) << "\" r=\"" << number(layout.radius) << "\" stroke-width=\""
      << number(kPoint) << "\"/>\n";
  if (layout.innerEdge > 0) {
    out << "<circle id=\"inner-edge\" cx=\"" << number(layout.cx) << "\" cy=\"" << number(layout.cy)
        << "\" r=\"" << number(layout.innerEdge) << "\" stroke-width=\"" << number(kPoint)
        << "\" stroke-dasharray=\"" << number(3 * kPoint) << " " << number(2 * kPoint) << "\"/>\n";
  }
  out << "<path stroke-width=\"" << number(0.4 * kPoint) << "\" d=\"M "
      << number(layout.cx - layout.radius) << " " << number(layout.cy) << " H "
      << number(layout.cx + layout.radius) << " M " << number(layout.cx) << " "
      << number(layout.cy - 6 * kPoint) << " V " << number(layout.cy + 6 * kPoint) << "\"/>\n";
  out << "<path id=\"ruler\" stroke-width=\"" << number(0.4 * kPoint) << "\" d=\"";
  for (const MaskSegment& s : layout.ruler) {
    out << "M " << number(s.x0) << " " << number(s.y0) << " L " << number(s.x1) << " "
        << number(s.y1) << " ";
  }
  out << "\"/>\n</g>\n<g font-family=\"sans-serif\" fill=\"black\">\n";
  text(out, layout.rulerCaptionX, layout.rulerCaptionY, 8.5 * kPoint, texts.ruler);
  out << "</g>\n</svg>\n";
  return std::move(out.text);
}

}  // namespace cuchilla::report
