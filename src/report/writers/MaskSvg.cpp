// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/writers/MaskSvg.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "report/messages/Messages.h"
#include "report/writers/Format.h"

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

void text(Sheet& out, double x, double y, double size, const std::string& words, double align = 0,
          bool bold = false) {
  const char* anchor = align >= 1 ? "end" : align > 0 ? "middle" : "start";
  out << "<text x=\"" << number(x) << "\" y=\"" << number(y) << "\" font-size=\"" << number(size)
      << "\" text-anchor=\"" << anchor << "\"" << (bold ? " font-weight=\"bold\"" : "") << ">"
      << xmlEscaped(words) << "</text>\n";
}

// The point at radius r and angle a about the centre (cx, cy).
std::string at(const MaskLayout& layout, double r, double a) {
  return number(layout.cx + r * std::cos(a)) + " " + number(layout.cy + r * std::sin(a));
}

// Segments as a path's data, each "M x0 y0 L x1 y1 ".
void segments(Sheet& out, const std::vector<MaskSegment>& all) {
  for (const MaskSegment& s : all) {
    out << "M " << number(s.x0) << " " << number(s.y0) << " L " << number(s.x1) << " "
        << number(s.y1) << " ";
  }
}

// The svg element's opening, w by h millimetres, on white.
void openSvg(Sheet& out, double w, double h) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(w) << "mm\" height=\""
      << number(h) << "mm\" viewBox=\"0 0 " << number(w) << " " << number(h) << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

// The whole sheet, in the sheet's millimetres; `id` ends each identifier.
void writeSheet(const MaskRequest& request, const MaskLayout& layout, const MaskTexts& texts,
                const std::string& id, Sheet& out) {
  const Units units = request.units;
  const char* unit = unitName(units);
  out << "<g font-family=\"sans-serif\" fill=\"black\">\n";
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
  out << "<clipPath id=\"band" << id << "\"><rect x=\"0\" y=\"" << number(layout.outlineTop)
      << "\" width=\"" << number(layout.width) << "\" height=\""
      << number(layout.outlineBottom - layout.outlineTop) << "\"/></clipPath>\n"
      << "<g fill=\"none\" stroke=\"black\">\n"
      << "<circle id=\"outline" << id << "\" clip-path=\"url(#band" << id << ")\" cx=\""
      << number(layout.cx) << "\" cy=\"" << number(layout.cy) << "\" r=\"" << number(layout.radius)
      << "\" stroke-width=\"" << number(kPoint) << "\"/>\n";
  if (layout.innerEdge > 0) {
    out << "<circle id=\"inner-edge" << id << "\" cx=\"" << number(layout.cx) << "\" cy=\""
        << number(layout.cy) << "\" r=\"" << number(layout.innerEdge) << "\" stroke-width=\""
        << number(kPoint) << "\" stroke-dasharray=\"" << number(3 * kPoint) << " "
        << number(2 * kPoint) << "\"/>\n";
  }
  out << "<path stroke-width=\"" << number(0.4 * kPoint) << "\" d=\"M "
      << number(layout.cx - layout.radius) << " " << number(layout.cy) << " H "
      << number(layout.cx + layout.radius) << " M " << number(layout.cx) << " "
      << number(layout.cy - 6 * kPoint) << " V " << number(layout.cy + 6 * kPoint) << "\"/>\n";
  out << "<path id=\"ruler" << id << "\" stroke-width=\"" << number(0.4 * kPoint) << "\" d=\"";
  segments(out, layout.ruler);
  out << "\"/>\n</g>\n<g font-family=\"sans-serif\" fill=\"black\">\n";
  text(out, layout.rulerCaptionX, layout.rulerCaptionY, 8.5 * kPoint, texts.ruler);
  out << "</g>\n";
}

}  // namespace

std::string maskSvg(const MaskRequest& request, const MaskLayout& layout, const MaskTexts& texts) {
  Sheet out;
  openSvg(out, layout.width, layout.height);
  writeSheet(request, layout, texts, "", out);
  out << "</svg>\n";
  return std::move(out.text);
}

std::string maskSvgPage(const MaskRequest& request, const MaskLayout& layout,
                        const MaskPages& pages, std::size_t index, const MaskTexts& texts) {
  if (!pages.tiled()) return maskSvg(request, layout, texts);
  Sheet out;
  const MaskPage& page = pages.pages.at(index);
  const std::string id = "-" + std::to_string(index + 1);
  const double m = pages.margin;
  openSvg(out, pages.width, pages.height);
  // The page's window of the sheet, with the crosses that align it with its neighbours.
  out << "<clipPath id=\"window" << id << "\"><rect x=\"" << number(m) << "\" y=\"" << number(m)
      << "\" width=\"" << number(page.x1 - page.x0) << "\" height=\"" << number(page.y1 - page.y0)
      << "\"/></clipPath>\n<g clip-path=\"url(#window" << id << ")\"><g transform=\"translate("
      << number(m - page.x0) << " " << number(m - page.y0) << ")\">\n";
  writeSheet(request, layout, texts, id, out);
  const double arm = pages.markArm;
  out << "<path class=\"cross\" fill=\"none\" stroke=\"#bf0000\" stroke-width=\"0.25\" d=\"";
  for (const MaskSegment& mark : pages.marks) {
    out << "M " << number(mark.x0 - arm) << " " << number(mark.y0) << " H " << number(mark.x0 + arm)
        << " M " << number(mark.x0) << " " << number(mark.y0 - arm) << " V "
        << number(mark.y0 + arm) << " M " << number(mark.x0 + arm / 2) << " " << number(mark.y0)
        << " A " << number(arm / 2) << " " << number(arm / 2) << " 0 1 0 "
        << number(mark.x0 - arm / 2) << " " << number(mark.y0) << " A " << number(arm / 2) << " "
        << number(arm / 2) << " 0 1 0 " << number(mark.x0 + arm / 2) << " " << number(mark.y0)
        << " ";
  }
  out << "\"/>\n</g></g>\n";

  // The frame (maskPageFrame), in the page's millimetres.
  const MaskPageFrame frame = maskPageFrame(pages);
  out << "<path class=\"corners\" fill=\"none\" stroke=\"black\" stroke-width=\""
      << number(0.3 * kPoint) << "\" d=\"";
  segments(out, frame.corners);
  segments(out, frame.ruler);
  out << "\"/>\n<g font-family=\"sans-serif\" fill=\"black\">\n";
  char words[512];
  std::snprintf(words, sizeof words, texts.page.c_str(), page.row, page.column,
                static_cast<int>(index + 1), static_cast<int>(pages.pages.size()));
  text(out, frame.placeX, frame.placeY, 9 * kPoint, words, 0, true);
  std::snprintf(words, sizeof words, texts.assembly.c_str(), pages.rows, pages.columns);
  text(out, frame.assemblyX, frame.assemblyY, 7 * kPoint, words, 1);
  text(out, frame.rulerLabelX, frame.rulerLabelY, 7 * kPoint, texts.pageRuler);
  out << "</g>\n</svg>\n";
  return std::move(out.text);
}

MaskTexts translatedMaskTexts() {
  MaskTexts texts;
  texts.title = tr("Couder mask: D = %s %s, F = %s %s (f/%.2f), %zu zones");
  texts.instructions =
      tr("Print at actual size (100 %, no fitting to the page), check the ruler, then cut out the "
         "grey openings.");
  texts.zones = tr("Zones");
  texts.ruler = tr("100 mm: measure it; if it is not 100 mm, the mask is not at true size");
  texts.page = tr("row %d, column %d, page %d/%d");
  texts.assembly =
      tr("%d rows of %d pages: trim one page at its corner marks and lay it over the next so that "
         "the crosses meet");
  texts.pageRuler = tr("50 mm");
  return texts;
}

}  // namespace cuchilla::report
