// SPDX-License-Identifier: GPL-3.0-or-later
// The mask as one SVG sheet (the web page's): the sheet in millimetres, the outline, the
// openings and the ruler where the mask's geometry puts them, the texts escaped; and the
// mask printed page by page, tiled where the sheet is larger than the paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "report/model/MaskGeometry.h"
#include "report/writers/MaskSvg.h"

namespace cuchilla::report {
namespace {

std::vector<double> numbersIn(const std::string& text) {
  std::vector<double> numbers;
  const std::regex number(R"(-?\d+(\.\d+)?)");
  for (std::sregex_iterator i(text.begin(), text.end(), number), end; i != end; ++i)
    numbers.push_back(std::stod(i->str()));
  return numbers;
}

// The value of attribute `name` of the first element matching `element` (a regex).
std::string attribute(const std::string& svg, const std::string& element, const std::string& name) {
  std::smatch tag;
  EXPECT_TRUE(std::regex_search(svg, tag, std::regex("<" + element + "[^>]*>"))) << element;
  std::smatch value;
  const std::string text = tag.str();
  EXPECT_TRUE(std::regex_search(text, value, std::regex(" " + name + "=\"([^\"]*)\""))) << name;
  return value[1];
}

TEST(MaskSvg, TheSheetInMillimetresWithTheGeometrysOutlineOpeningsAndRuler) {
  MaskRequest request;
  request.diameter = 200;
  request.focalLength = 1000;
  request.innerEdge = 15;
  request.edges = {40, 70, 100};
  const MaskLayout layout = maskLayout(request);
  MaskTexts texts;
  texts.instructions = "Cut <here> & there";
  const std::string svg = maskSvg(request, layout, texts);

  for (const auto& [name, length] : {std::pair{"width", layout.width}, {"height", layout.height}}) {
    const std::string value = attribute(svg, "svg", name);
    EXPECT_TRUE(value.ends_with("mm")) << value;
    EXPECT_NEAR(std::stod(value), length, 1e-3) << name;
  }
  const std::vector<double> box = numbersIn(attribute(svg, "svg", "viewBox"));
  ASSERT_EQ(box.size(), 4u);
  EXPECT_NEAR(box[2], layout.width, 1e-3);
  EXPECT_NEAR(box[3], layout.height, 1e-3);
  EXPECT_NEAR(std::stod(attribute(svg, "circle id=\"outline\"", "r")), 100, 1e-3);
  EXPECT_NEAR(std::stod(attribute(svg, "circle id=\"inner-edge\"", "r")), 15, 1e-3);

  // Each opening's four corners lie at its radii and angles about the centre.
  const std::regex opening("<path class=\"opening\" data-zone=\"(\\d+)\" d=\"([^\"]*)\"");
  std::size_t count = 0;
  for (std::sregex_iterator i(svg.begin(), svg.end(), opening), end; i != end; ++i, ++count) {
    ASSERT_LT(count, layout.openings.size());
    const MaskOpening& o = layout.openings[count];
    EXPECT_EQ(std::stoi((*i)[1]), o.zone);
    const std::vector<double> n = numbersIn((*i)[2]);
    ASSERT_EQ(n.size(), 2 + 7 + 2 + 7u);  // M x y, A rx ry 0 large 1 x y, L x y, A ... x y
    const auto near = [&](double x, double y, double r, double a) {
      EXPECT_NEAR(x, layout.cx + r * std::cos(a), 1e-3);
      EXPECT_NEAR(y, layout.cy + r * std::sin(a), 1e-3);
    };
    near(n[0], n[1], o.outer, o.from);
    near(n[7], n[8], o.outer, o.to);
    near(n[9], n[10], o.inner, o.to);
    near(n[16], n[17], o.inner, o.from);
  }
  EXPECT_EQ(count, layout.openings.size());
  EXPECT_EQ(count, 6u);

  // The ruler: its segments as the geometry has them, the longest 100 mm.
  const std::vector<double> ruler = numbersIn(attribute(svg, "path id=\"ruler\"", "d"));
  ASSERT_EQ(ruler.size(), 4 * layout.ruler.size());
  double longest = 0;
  for (std::size_t s = 0; s < layout.ruler.size(); ++s) {
    EXPECT_NEAR(ruler[4 * s], layout.ruler[s].x0, 1e-3);
    EXPECT_NEAR(ruler[4 * s + 3], layout.ruler[s].y1, 1e-3);
    longest = std::max(longest, std::abs(ruler[4 * s + 2] - ruler[4 * s]));
  }
  EXPECT_NEAR(longest, 100, 1e-3);

  EXPECT_NE(svg.find("Cut &lt;here&gt; &amp; there"), std::string::npos);
  EXPECT_NE(svg.find("Couder mask: D = 200.0 mm, F = 1000.0 mm (f/5.00), 3 zones"),
            std::string::npos);
}

// A sheet that fits the paper prints as itself; a 400 mm mirror on A4 takes tiles, each
// an SVG of the page's size showing its window of the sheet, where the geometry puts it,
// with its crosses, its frame and identifiers of its own.
TEST(MaskSvg, PagesTheSheetItselfOrItsTilesOfThePaper) {
  MaskRequest request;
  request.diameter = 200;
  request.focalLength = 1000;
  request.edges = {40, 70, 100};
  MaskLayout layout = maskLayout(request);
  const MaskTexts texts;
  EXPECT_EQ(maskSvgPage(request, layout, maskPages(layout, request.paper), 0, texts),
            maskSvg(request, layout, texts));

  request.diameter = 400;
  request.focalLength = 2000;
  request.edges = {80, 140, 200};
  layout = maskLayout(request);
  const MaskPages pages = maskPages(layout, request.paper);
  ASSERT_TRUE(pages.tiled());
  std::string all;
  for (std::size_t i = 0; i < pages.pages.size(); ++i) {
    const MaskPage& page = pages.pages[i];
    const std::string svg = maskSvgPage(request, layout, pages, i, texts);
    const std::string n = std::to_string(i + 1);
    SCOPED_TRACE("page " + n);
    EXPECT_NEAR(std::stod(attribute(svg, "svg", "width")), pages.width, 1e-3);
    EXPECT_NEAR(std::stod(attribute(svg, "svg", "height")), pages.height, 1e-3);
    const std::string window = "clipPath id=\"window-" + n + "\"><rect";
    EXPECT_NEAR(std::stod(attribute(svg, window, "x")), pages.margin, 1e-3);
    EXPECT_NEAR(std::stod(attribute(svg, window, "width")), page.x1 - page.x0, 1e-3);
    EXPECT_NEAR(std::stod(attribute(svg, window, "height")), page.y1 - page.y0, 1e-3);
    const std::vector<double> shift =
        numbersIn(attribute(svg, "g clip-path=\"url\\(#window-" + n + "\\)\"><g", "transform"));
    ASSERT_EQ(shift.size(), 2u);
    // The mirror's centre lands on the page where pageX and pageY put it.
    EXPECT_NEAR(layout.cx + shift[0], pageX(pages, page, layout.cx), 1e-3);
    EXPECT_NEAR(layout.cy + shift[1], pageY(pages, page, layout.cy), 1e-3);
    EXPECT_NEAR(std::stod(attribute(svg, "circle id=\"outline-" + n + "\"", "r")), 200, 1e-3);
    const std::string crosses = attribute(svg, "path class=\"cross\"", "d");
    EXPECT_EQ(static_cast<std::size_t>(std::count(crosses.begin(), crosses.end(), 'M')),
              3 * pages.marks.size());
    char place[64];
    std::snprintf(place, sizeof place, "row %d, column %d, page %s/%zu", page.row, page.column,
                  n.c_str(), pages.pages.size());
    EXPECT_NE(svg.find(place), std::string::npos) << place;
    all += svg;
  }
  // Every identifier once in all the pages together: they can stand in one document.
  const std::regex id(" id=\"([^\"]*)\"");
  std::vector<std::string> ids;
  for (std::sregex_iterator i(all.begin(), all.end(), id), end; i != end; ++i)
    ids.push_back((*i)[1]);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(ids.size(), 4 * pages.pages.size());  // window, band, outline, ruler
}

}  // namespace
}  // namespace cuchilla::report
