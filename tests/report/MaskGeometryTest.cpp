// SPDX-License-Identifier: GPL-3.0-or-later
// The Couder mask's geometry: papers, the sheet, and the tiles a large mask prints on. The
// tiles are checked as geometry (they cover the sheet, overlap by the strip, every cross is
// on the pages it belongs to) and as printed: each page rendered, cut to its window, is
// the one-page mask's pixels there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "report/RunReport.h"
#include "report/model/MaskGeometry.h"
#include "support/PngRead.h"

namespace cuchilla::report {
namespace {

using runs::outputPath;
using runs::runCommand;
using runs::runReport;

TEST(MaskPaper, NamedSizesAndMillimetres) {
  const struct {
    const char* text;
    bool ok;
    double width, height;
  } cases[] = {
      {"A4", true, 210, 297},        {"a3", true, 297, 420},      {"LETTER", true, 215.9, 279.4},
      {"Legal", true, 215.9, 355.6}, {"300x400", true, 300, 400}, {"297.5x210", true, 297.5, 210},
      {"B5", false, 0, 0},           {"300x", false, 0, 0},       {"300x400mm", false, 0, 0},
      {"x400", false, 0, 0},         {"", false, 0, 0},           {"nanxnan", false, 0, 0},
      {"2.1e2x297", true, 210, 297}, {"300x400x5", false, 0, 0},  {"300X400", true, 300, 400},
  };
  for (const auto& c : cases) {
    Paper paper;
    ASSERT_EQ(parsePaper(c.text, paper), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_DOUBLE_EQ(paper.width, c.width) << c.text;
    EXPECT_DOUBLE_EQ(paper.height, c.height) << c.text;
  }
}

MaskRequest request(double diameter, const char* paper = "A4") {
  MaskRequest r;
  r.diameter = diameter;
  r.focalLength = 5 * diameter;
  r.innerEdge = diameter / 10;
  EXPECT_TRUE(parsePaper(paper, r.paper));
  return r;
}

TEST(MaskLayout, OneSheetOnThePaperWithEveryEdgeAtItsRadius) {
  const MaskLayout layout = maskLayout(request(200));
  EXPECT_DOUBLE_EQ(layout.width, 297);  // landscape
  EXPECT_DOUBLE_EQ(layout.height, 210);
  EXPECT_DOUBLE_EQ(layout.radius, 100);
  EXPECT_DOUBLE_EQ(layout.innerEdge, 20);
  const MaskPages pages = maskPages(layout, request(200).paper);
  EXPECT_FALSE(pages.tiled());
  EXPECT_DOUBLE_EQ(pages.width, 297);
  // Two openings per zone, from each edge to the next, odd zones above the diameter.
  ASSERT_EQ(layout.openings.size(), 2 * (layout.radii.size() - 1));
  for (const MaskOpening& o : layout.openings) {
    EXPECT_DOUBLE_EQ(o.inner, layout.radii[o.zone - 1]);
    EXPECT_DOUBLE_EQ(o.outer, layout.radii[o.zone]);
    const double middle = std::sin((o.from + o.to) / 2);  // < 0 above (y grows downwards)
    EXPECT_EQ(middle < 0, o.zone % 2 == 1) << o.zone;
    EXPECT_NEAR(o.to - o.from, M_PI / 6, 1e-12);
  }
  // In inches: the sheet stays in millimetres, the radii are written in inches.
  MaskRequest inches = request(8);
  inches.units = Units::Inches;
  const MaskLayout inchLayout = maskLayout(inches);
  EXPECT_DOUBLE_EQ(inchLayout.radius, 4 * 25.4);
  EXPECT_DOUBLE_EQ(inchLayout.rulerLength, 4 * 25.4);
  EXPECT_DOUBLE_EQ(inchLayout.radii.back(), 4);
}

TEST(MaskPages, TilesCoverTheSheetAndOverlapByTheStrip) {
  const struct {
    double diameter;
    const char* paper;
    int pages;  // 0: not checked
  } cases[] = {{250, "A4", 2}, {400, "A4", 0},      {600, "A4", 0},    {600, "Letter", 0},
               {600, "A3", 0}, {400, "300x400", 0}, {1000, "Legal", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.diameter) + " mm on " + c.paper);
    const MaskRequest r = request(c.diameter, c.paper);
    const MaskLayout layout = maskLayout(r);
    const MaskPages pages = maskPages(layout, r.paper);
    ASSERT_TRUE(pages.tiled());
    if (c.pages) {
      EXPECT_EQ(static_cast<int>(pages.pages.size()), c.pages);
    }
    // The sheet holds the whole mirror across and every opening's labels.
    EXPECT_GE(layout.width, 2 * layout.radius + 2 * layout.margin);
    ASSERT_EQ(static_cast<int>(pages.pages.size()), pages.rows * pages.columns);
    EXPECT_LE(pages.pages.size(), static_cast<std::size_t>(kMaxMaskPages));
    // The paper, turned one way or the other.
    EXPECT_DOUBLE_EQ(std::max(pages.width, pages.height), std::max(r.paper.width, r.paper.height));
    EXPECT_DOUBLE_EQ(std::min(pages.width, pages.height), std::min(r.paper.width, r.paper.height));
    for (const MaskPage& p : pages.pages) {
      EXPECT_DOUBLE_EQ(p.x1 - p.x0, pages.width - 2 * pages.margin);
      EXPECT_DOUBLE_EQ(p.y1 - p.y0, pages.height - 2 * pages.margin);
      EXPECT_DOUBLE_EQ(pageX(pages, p, p.x0), pages.margin);
      EXPECT_DOUBLE_EQ(pageY(pages, p, p.y1), pages.height - pages.margin);
    }
    // Row by row; each page's right neighbour starts the strip before its right edge.
    for (int row = 0; row < pages.rows; ++row) {
      for (int column = 0; column < pages.columns; ++column) {
        const MaskPage& p = pages.pages[static_cast<std::size_t>(row * pages.columns + column)];
        EXPECT_EQ(p.row, row + 1);
        EXPECT_EQ(p.column, column + 1);
        if (column + 1 < pages.columns) {
          const MaskPage& right =
              pages.pages[static_cast<std::size_t>(row * pages.columns + column + 1)];
          EXPECT_NEAR(p.x1 - right.x0, pages.overlap, 1e-9);
          EXPECT_DOUBLE_EQ(p.y0, right.y0);
        }
        if (row + 1 < pages.rows) {
          const MaskPage& below =
              pages.pages[static_cast<std::size_t>((row + 1) * pages.columns + column)];
          EXPECT_NEAR(p.y1 - below.y0, pages.overlap, 1e-9);
        }
      }
    }
    // Every millimetre of the sheet is on a page, and no more pages than it takes.
    for (double x = 0; x <= layout.width; x += 1) {
      for (double y = 0; y <= layout.height; y += 1) {
        const bool shown = std::any_of(
            pages.pages.begin(), pages.pages.end(),
            [&](const MaskPage& p) { return x >= p.x0 && x <= p.x1 && y >= p.y0 && y <= p.y1; });
        ASSERT_TRUE(shown) << x << ", " << y;
      }
    }
    EXPECT_LT(pages.pages.back().x0, layout.width);
    EXPECT_LT(pages.pages.back().y0, layout.height);
    // Every cross lies whole on two pages at least (four where two strips cross), so that
    // each seam can be laid by them.
    EXPECT_FALSE(pages.marks.empty());
    for (const MaskSegment& mark : pages.marks) {
      int on = 0;
      for (const MaskPage& p : pages.pages) {
        on += mark.x0 - pages.markArm > p.x0 && mark.x0 + pages.markArm < p.x1 &&
              mark.y0 - pages.markArm > p.y0 && mark.y0 + pages.markArm < p.y1;
      }
      EXPECT_GE(on, 2) << mark.x0 << ", " << mark.y0;
    }
  }
}

// The paper is turned whichever way takes fewer pages, and landscape where both take as
// many (as the sheet itself is).
TEST(MaskPages, ThePaperTurnedToTakeFewerPagesLandscapeOnATie) {
  const struct {
    double diameter;
    const char* paper;
    int landscapePages, portraitPages;
  } cases[] = {
      {250, "A4", 2, 2},    {490, "A4", 6, 6},        {330, "Letter", 4, 4}, {1000, "A4", 16, 18},
      {1050, "A4", 25, 21}, {1000, "Letter", 20, 18}, {1050, "A3", 9, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.diameter) + " mm on " + c.paper);
    const MaskRequest r = request(c.diameter, c.paper);
    const MaskPages pages = maskPages(maskLayout(r), r.paper);
    ASSERT_TRUE(pages.tiled());
    const bool landscape = c.landscapePages <= c.portraitPages;
    EXPECT_EQ(pages.width > pages.height, landscape);
    EXPECT_EQ(static_cast<int>(pages.pages.size()), std::min(c.landscapePages, c.portraitPages));
  }
}

TEST(MaskPages, RefusedWhereTheyCannotBePrinted) {
  MaskRequest huge = request(5000, "100x100");
  const MaskLayout layout = maskLayout(huge);
  try {
    maskPages(layout, huge.paper);
    FAIL() << "a mask of thousands of pages";
  } catch (const InputError& error) {
    EXPECT_EQ(error.field(), "--paper");
  }
  // A mirror of any size is counted in pages before it is refused.
  for (double diameter : {1e7, 1e15, 1e300}) {
    MaskRequest vast = request(diameter);
    EXPECT_THROW(maskPages(maskLayout(vast), vast.paper), InputError) << diameter;
    vast.edges = {diameter / 4, diameter / 2};  // past the suggestion's single precision
    EXPECT_THROW(maskPages(maskLayout(vast), vast.paper), InputError) << diameter;
  }
  EXPECT_THROW(maskLayout(request(200, "99x300")), InputError);
  EXPECT_THROW(maskLayout(request(200, "300x6000")), InputError);
}

// The pixels of a page of `pdf` rendered at 5 pixels a millimetre; false when pdftoppm is
// not installed.
bool renderPage(const std::filesystem::path& pdf, int page, RgbImage& image) {
  const std::filesystem::path png = outputPath(pdf.stem().string() + "-" + std::to_string(page));
  const auto r = runCommand("pdftoppm -r 127 -png -singlefile -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " " + pdf.string() + " " + png.string(),
                            std::to_string(page));
  if (r.status != 0) return false;
  image = readPng(png.string() + ".png");
  return true;
}

TEST(MaskPages, AssembledTheyAreTheOneSheetMask) {
  if (runCommand("pdftoppm -v").status != 0) GTEST_SKIP() << "pdftoppm is not installed";
  const MaskRequest r = request(400);
  const MaskLayout layout = maskLayout(r);
  const MaskPages pages = maskPages(layout, r.paper);
  ASSERT_TRUE(pages.tiled());
  // The same sheet on one page of its own size.
  const std::filesystem::path tiled = outputPath("mask-tiles.pdf"),
                              whole = outputPath("mask-whole.pdf");
  const std::string mirror = "mask --diameter 400 --focal-length 2000 --inner-edge 40 ";
  ASSERT_EQ(runReport(mirror + "--output " + tiled.string()).status, 0);
  char sheet[64];
  std::snprintf(sheet, sizeof sheet, "%.4fx%.4f", layout.width, layout.height + 0.001);
  ASSERT_EQ(runReport(mirror + "--paper " + sheet + " --output " + whole.string()).status, 0);
  RgbImage one;
  ASSERT_TRUE(renderPage(whole, 1, one));
  constexpr double kPixelsPerMm = 5;
  for (std::size_t i = 0; i < pages.pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const MaskPage& p = pages.pages[i];
    RgbImage page;
    ASSERT_TRUE(renderPage(tiled, static_cast<int>(i + 1), page));
    int compared = 0, differing = 0, dark = 0;
    for (double y = p.y0 + 0.5; y < std::min(p.y1, layout.height) - 0.5; y += 0.2) {
      for (double x = p.x0 + 0.5; x < std::min(p.x1, layout.width) - 0.5; x += 0.2) {
        const bool nearMark = std::any_of(pages.marks.begin(), pages.marks.end(), [&](auto& m) {
          return std::fabs(x - m.x0) < pages.markArm + 0.5 &&
                 std::fabs(y - m.y0) < pages.markArm + 0.5;
        });
        if (nearMark) continue;
        const int px = static_cast<int>(pageX(pages, p, x) * kPixelsPerMm);
        const int py = static_cast<int>(pageY(pages, p, y) * kPixelsPerMm);
        const int sx = static_cast<int>(x * kPixelsPerMm), sy = static_cast<int>(y * kPixelsPerMm);
        ASSERT_LT(px, page.width);
        ASSERT_LT(py, page.height);
        const std::uint8_t* a = page.at(px, py);
        const std::uint8_t* b = one.at(sx, sy);
        ++compared;
        dark += b[0] < 128;
        differing += std::abs(a[0] - b[0]) > 24 || std::abs(a[1] - b[1]) > 24;
      }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_LE(differing, compared / 2000) << differing << " of " << compared << " pixels differ";
    if (i == 0) {
      EXPECT_GT(dark, 100);  // the title and the outline are there to compare
    }
  }
}

}  // namespace
}  // namespace cuchilla::report
