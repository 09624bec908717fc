// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The map of the whole surface from two series of pictures of the knife-edge shadows, the
// knife's edge vertical for one and horizontal for the other: each picture reduced to the
// mean light of square cells over the disc, each cell's null found in each series, the
// slopes they give integrated by weighted least squares (Southwell's grid), piston, tilt
// and focus removed, the Zernike terms to Z37 fitted, and the figures with their
// uncertainties. Lengths are in the test's unit. The definitions are in docs/map.md.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/Raster.h"
#include "analysis/Simulator.h"
#include "analysis/Surface3D.h"

namespace cuchilla::analysis {

class MapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The cells of the map for one disc in pictures of one size: cell (i, j) at the map's
// x = x0 + i * cell, y = y0 + j * cell (y up, j = 0 the lowest row).
class CellGrid {
 public:
  // cellsAcross 0: about one every 10 pixels of the disc's diameter, an even number from 32
  // to 80.
  CellGrid(const Disc& disc, double mirrorRadius, double innerEdge, int width, int height,
           int cellsAcross = 0);

  int across() const { return across_; }
  double cell() const { return cell_; }  // in the test's unit
  double x0() const { return -0.5 * (across_ - 1) * cell_; }
  double x(int i) const { return x0() + i * cell_; }
  // Whether the cell's centre lies between the inner edge and 0.97 of the radius.
  bool inMap(int index) const { return inMap_[index]; }
  double centroidX(int index) const { return centroidX_[index]; }  // of its pixels, the map's
  double centroidY(int index) const { return centroidY_[index]; }
  const Disc& disc() const { return disc_; }
  double mirrorRadius() const { return mirrorRadius_; }
  double innerEdge() const { return innerEdge_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // A picture (grey) reduced to its cells' mean light, and the dark ground about the disc:
  // each grey level taken through the pictures' tone curve to the light it stands for (on
  // the levels' scale, 0 to 255), the levels themselves for linear pictures.
  struct Light {
    std::vector<float> cells;  // [j * across + i]; NaN for a cell without pixels
    double dark = 0;
  };
  Light measure(const Raster& grey, const ToneCurve& tone = {}) const;

 private:
  Disc disc_;
  double mirrorRadius_, innerEdge_;
  int width_, height_, across_;
  double cell_, cellPixels_;
  struct Span {
    int y, from, to;  // pixels [from, to) of row y
  };
  std::vector<Span> discSpans_, groundSpans_;
  std::vector<int> columnCell_;  // the cell column of each pixel column (-1 outside)
  std::vector<int> rowCell_;     // the cell row of each pixel row (-1 outside)
  std::vector<double> count_;    // pixels per cell
  std::vector<bool> inMap_;
  std::vector<double> centroidX_, centroidY_;
};

// One series: the knife's edge at one orientation, its pictures reduced to their cells.
struct MapSeries {
  double knifeDegrees = 0;  // 0 or 90
  std::vector<double> positions;
  std::vector<CellGrid::Light> pictures;
  CellGrid::Light reference;  // the knife withdrawn
};

struct MapRequest {
  const CellGrid* grid = nullptr;
  double radiusOfCurvature = 0, conic = -1;  // the target surface
  Source source = Source::Moving;
  double wavelength = 560e-6;     // in the test's unit
  std::vector<MapSeries> series;  // one with the knife at 0, one at 90
  int draws = 40;                 // for the uncertainties
  // Told the share of the work done (0 to 1) as the uncertainties' draws go by; may be empty.
  std::function<void(double)> progress;
};

struct ProfilePoint {
  double r = 0, height = 0;
};

// Cells of the disc that the map lacks because a series' pictures do not reach their nulls:
// their light stayed all light or all dark at every position. Their nulls lie before the
// series' first picture (`before`) or past its last, and beyond `position` at least:
// pictures from there on would map them.
struct UnreachedCells {
  double knifeDegrees = 0;
  bool before = true;
  int cells = 0;
  double position = 0;  // in the test's unit, on the series' dial
};

struct SurfaceMap {
  int across = 0;
  double x0 = 0, cell = 0;
  std::vector<double> heights;  // the surface's, [j * across + i]; NaN outside the map
  std::vector<double> zernike, zernikeUncertainty;  // [noll], 1 ... 37 (0 unused; 1-4 removed)
  double pv = 0, rms = 0, pvUncertainty = 0, rmsUncertainty = 0;  // the surface's
  double strehl = 0, strehlUncertainty = 0;                       // the wavefront's
  double astigmatism = 0, astigmatismUncertainty = 0;             // wavefront P-V
  double axisDegrees = 0, axisUncertainty = 0;
  std::vector<ProfilePoint> profile;
  double coverage = 0;                    // the share of the cells in the map that it covers
  std::vector<UnreachedCells> unreached;  // by series and side, where there are such cells
  double slitWidth[2] = {};               // s found for the knife at 0 and at 90 (signed)
};

// Throws MapError when a series is missing or too few cells have a null.
SurfaceMap mapSurface(const MapRequest& request);

// Z1 ... Z37 (index 0 unused) fitted by least squares to the heights of the cells where they
// are finite, at the cells' centres on the disc of the mirror's radius.
std::vector<double> zernikeFit(const CellGrid& grid, const std::vector<double>& heights);

// Focus and astigmatism (Z4, Z5, Z6) of the surface from the series of a request with one
// or both orientations of the knife (the pictures of the mirror turned on its stand): the
// gradients of Z2 ... Z37 fitted by weighted least squares to the cells' slopes along the
// knives' normals. With the upright knife alone, focus and Z6 slope alike along x: the
// focus is then given (`focus`: that of the same zero of the dial, from both knives' fit
// of the mirror as it stood; a mirror's focus does not turn with it). Throws MapError as
// mapSurface does.
struct Astigmatism {
  double z5 = 0, z6 = 0;
};
struct SlopeFit {
  double z4 = 0;
  Astigmatism astigmatism;
};
SlopeFit fitSlopes(const MapRequest& request, const double* focus = nullptr);

// The astigmatism that turns with the mirror and the one that stays (the stand's or the
// tester's), from the mirror's map and the astigmatism of the mirror turned by 90 degrees:
// turned, the mirror's own changes sign (its axis turns by 90), the other does not.
struct AstigmatismParts {
  Astigmatism mirror, stand;
};
AstigmatismParts splitAstigmatism(const Astigmatism& upright, const Astigmatism& turned);

// The astigmatism's wavefront P-V (degrees, 0-180) from the surface's Z5, Z6.
double astigmatismOf(double z5, double z6);
double astigmatismAxis(double z5, double z6);

// The standard uncertainties of the astigmatism's magnitude (wavefront P-V) and axis
// (degrees) from the surface's Z5, Z6 and their covariance (c55, c56, c66): the magnitude
// and the axis are not linear in Z5, Z6, and the linear propagation alone falls short where
// the magnitude is not far above its noise (docs/map.md, "The uncertainty").
struct AstigmatismUncertainty {
  double nm = 0, axisDegrees = 0;
};
AstigmatismUncertainty astigmatismUncertainty(double z5, double z6, double c55, double c56,
                                              double c66);

}  // namespace cuchilla::analysis
