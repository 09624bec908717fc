// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/SurfaceMap.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <utility>

#include "analysis/NormalDraws.h"
#include "analysis/Zernike.h"

namespace cuchilla::analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// The fractions of light a cell's null is found from: clear of all dark and all light.
constexpr double kDarkest = 0.08, kLightest = 0.92;
// The cells' uncertainties widened by the factor that makes the stated 2 u of the map's
// Zernike terms hold the truth 95 % of the time over simulated series (noise, uneven
// light, JPEG; tests/analysis/MapAccuracyTest.cpp): what the two parts modelled miss.
constexpr double kWidening = 1.3;
// And the astigmatism's (magnitude and axis) by a factor of its own: the 1.3 holds the truth
// for 98 % of all the terms but for about 95 % of Z5 and Z6 alone, and the astigmatism is
// stated to hold it at least 95 % of the time (the uncertainty itself is an estimate from
// 40 draws); measured over 160 simulated mirrors (scripts/map-table.sh, docs/map.md).
constexpr double kAstigmatismWidening = 1.15;

double median(std::vector<double> v) {
  if (v.empty()) return kNaN;
  const auto mid = v.begin() + v.size() / 2;
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// The slopes moved from the cells' centroids, where they are measured, to their centres,
// where the map puts them: a cell cut by the rim has its centroid inward of its centre, and
// the slope there is moved along its own gradient, from the next cells towards the centre.
void toCentres(const CellGrid& grid, std::vector<double>& g) {
  const int N = grid.across();
  const std::vector<double> measured = g;
  for (int c = 0; c < N * N; ++c) {
    if (!std::isfinite(measured[c])) continue;
    const int i = c % N, j = c / N;
    const double dx = grid.x(i) - grid.centroidX(c), dy = grid.x(j) - grid.centroidY(c);
    if (std::hypot(dx, dy) < 1e-3 * grid.cell()) continue;
    // The gradient of g from the cell and its neighbour towards the centre of the disc.
    const auto derivative = [&](int step, double from, double to) {
      const int other = c + step;
      if (other < 0 || other >= N * N || !std::isfinite(measured[other])) return 0.0;
      return (measured[c] - measured[other]) / (from - to);
    };
    const int sx = grid.x(i) > 0 ? -1 : 1, sy = grid.x(j) > 0 ? -N : N;
    const double ddx = (i + sx >= 0 && i + sx < N)
                           ? derivative(sx, grid.centroidX(c), grid.centroidX(c + sx))
                           : 0.0;
    const double ddy = (j + sy / N >= 0 && j + sy / N < N)
                           ? derivative(sy, grid.centroidY(c), grid.centroidY(c + sy))
                           : 0.0;
    g[c] = measured[c] + ddx * dx + ddy * dy;
  }
}

// The slope along the knife edge's normal at each cell, and its standard uncertainty.
struct Slopes {
  std::vector<double> value, sigma;  // sigma: the pictures' own noise, the cell's alone
  // The slope's change with the reference's noise in the cell (one standard deviation of
  // it): shared by every picture of the series, and by both series when they share the
  // reference.
  std::vector<double> common;
  std::vector<double> total() const {  // the standard uncertainty, both parts
    std::vector<double> out(sigma.size());
    for (std::size_t c = 0; c < out.size(); ++c) out[c] = std::hypot(sigma[c], common[c]);
    return out;
  }
  double slitWidth = 0;
  // Where a cell's light stayed clipped, all light or all dark, at every position: the side
  // its null lies on (-1 before the first picture, +1 past the last; 0 reached or unknown)
  // and the position it lies beyond at least.
  std::vector<int> side;
  std::vector<double> beyond;
};

Slopes slopesOf(const MapRequest& request, const MapSeries& series, const Trace3D& target) {
  const CellGrid& grid = *request.grid;
  const int cells = grid.across() * grid.across();
  const Offset n = knifeNormal(series.knifeDegrees);
  const std::size_t pictures = series.positions.size();
  if (pictures < 2) throw MapError("a series needs at least two pictures");
  // Each cell's fractions of light and the target's offset along n at every position.
  struct Cell {
    std::vector<double> f, t, p;  // the pictures in the straight part: fraction, T.n, P
    double G = 0;
  };
  std::vector<Cell> data(cells);
  std::vector<int> clipped(cells, 0);  // +1 all light, -1 all dark, 0 neither
  const auto project = [&](const Offset& o) { return o[0] * n[0] + o[1] * n[1]; };
  const double middle =
      std::accumulate(series.positions.begin(), series.positions.end(), 0.0) / pictures;
  for (int c = 0; c < cells; ++c) {
    if (!grid.inMap(c)) continue;
    const double full = series.reference.cells[c] - series.reference.dark;
    if (!(full > 0)) continue;
    const double x = grid.centroidX(c), y = grid.centroidY(c);
    const SurfacePoint point = target.at(x, y);
    Cell& cell = data[c];
    int light = 0, dark = 0;
    for (std::size_t k = 0; k < pictures; ++k) {
      const double f = (series.pictures[k].cells[c] - series.pictures[k].dark) / full;
      light += f > kLightest;
      dark += f < kDarkest;
      if (!(f >= kDarkest && f <= kLightest)) continue;
      cell.f.push_back(f);
      cell.p.push_back(series.positions[k]);
      cell.t.push_back(project(target.offset(x, y, point, series.positions[k])));
    }
    if (light == static_cast<int>(pictures)) clipped[c] = 1;
    if (dark == static_cast<int>(pictures)) clipped[c] = -1;
    // G: the change of T.n with the surface's slope along n, from the trace.
    constexpr double kTilt = 1e-6;
    SurfacePoint tilted = point;
    tilted.zx += kTilt * n[0];
    tilted.zy += kTilt * n[1];
    cell.G = (project(target.offset(x, y, tilted, middle)) -
              project(target.offset(x, y, point, middle))) /
             kTilt;
  }
  // The slit's width: beta / a where the target's T.n changes fastest with P, a the slope of
  // the cell's own straight line.
  std::vector<std::pair<double, double>> ratios;  // |beta|, beta / a
  double steepest = 0;
  for (const Cell& cell : data) {
    const std::size_t m = cell.f.size();
    if (m < 4) continue;
    const double pm = std::accumulate(cell.p.begin(), cell.p.end(), 0.0) / m;
    const double fm = std::accumulate(cell.f.begin(), cell.f.end(), 0.0) / m;
    const double tm = std::accumulate(cell.t.begin(), cell.t.end(), 0.0) / m;
    double spp = 0, spf = 0, spt = 0;
    for (std::size_t k = 0; k < m; ++k) {
      spp += (cell.p[k] - pm) * (cell.p[k] - pm);
      spf += (cell.p[k] - pm) * (cell.f[k] - fm);
      spt += (cell.p[k] - pm) * (cell.t[k] - tm);
    }
    if (!(spp > 0) || spf == 0) continue;
    const double beta = spt / spp, a = spf / spp;
    ratios.push_back({std::abs(beta), beta / a});
    steepest = std::max(steepest, std::abs(beta));
  }
  std::vector<double> widths;
  for (const auto& [beta, ratio] : ratios)
    if (beta >= 0.5 * steepest) widths.push_back(ratio);
  Slopes out;
  out.slitWidth = median(widths);
  if (!std::isfinite(out.slitWidth) || out.slitWidth == 0)
    throw MapError("no cell's light crosses from dark to light in the series");
  const double s = out.slitWidth;
  // Each picture in the straight part gives G g - e = s (f - 1/2) - T.n: the cell's null
  // is where that holds with f = 1/2; e is taken as 0 (it comes out as tilt).
  out.value.assign(cells, kNaN);
  out.sigma.assign(cells, kNaN);
  out.common.assign(cells, kNaN);
  std::vector<double> scatter(cells, kNaN), meanF(cells, kNaN);
  for (int c = 0; c < cells; ++c) {
    const Cell& cell = data[c];
    const std::size_t m = cell.f.size();
    if (m == 0 || cell.G == 0) continue;
    double sum = 0, sum2 = 0, sumF = 0;
    for (std::size_t k = 0; k < m; ++k) {
      const double g = (s * (cell.f[k] - 0.5) - cell.t[k]) / cell.G;
      sum += g;
      sum2 += g * g;
      sumF += cell.f[k];
    }
    out.value[c] = sum / m;
    meanF[c] = sumF / m;
    if (m >= 2) scatter[c] = std::sqrt(std::max(0.0, (sum2 - sum * sum / m) / (m - 1)));
  }
  std::vector<double> known;
  for (double v : scatter)
    if (std::isfinite(v)) known.push_back(v);
  const double pooled = median(known);
  if (!std::isfinite(pooled)) throw MapError("too few pictures in the straight part of the light");
  for (int c = 0; c < cells; ++c) {
    if (!std::isfinite(out.value[c])) continue;
    const double one = std::isfinite(scatter[c]) ? std::max(scatter[c], pooled) : pooled;
    out.sigma[c] = kWidening * one / std::sqrt(static_cast<double>(data[c].f.size()));
    // The reference's light in the cell is as noisy as a picture's, (one |G| / |s|) in
    // fractions; a relative error eps of it changes every fraction by -f eps.
    const double sign = (s > 0) == (data[c].G > 0) ? 1 : -1;
    out.common[c] = -sign * kWidening * meanF[c] * one;
  }
  toCentres(grid, out.value);
  // The cells whose light never left the clipped ends: the fraction runs as 0.5 + (T.n -
  // G g - e) / s, its slope in P beta / s from the target, so a cell all light where it
  // grows with P has its null before the first picture, by at least the run from the
  // lightest fraction counted to 0.5; and so on. A cell whose light barely changes with
  // P (near the diameter along the knife's edge) says nothing of where its null is.
  out.side.assign(cells, 0);
  out.beyond.assign(cells, kNaN);
  const auto [firstAt, lastAt] =
      std::minmax_element(series.positions.begin(), series.positions.end());
  const double span = *lastAt - *firstAt;
  for (int c = 0; c < cells; ++c) {
    if (clipped[c] == 0 || !(span > 0)) continue;
    const double x = grid.centroidX(c), y = grid.centroidY(c);
    const SurfacePoint point = target.at(x, y);
    const double rate = (project(target.offset(x, y, point, *lastAt)) -
                         project(target.offset(x, y, point, *firstAt))) /
                        span / s;  // df/dP
    const double run = (kLightest - 0.5) / std::abs(rate);
    if (!std::isfinite(run) || run > 100 * span) continue;
    const bool before = (clipped[c] > 0) == (rate > 0);
    out.side[c] = before ? -1 : 1;
    out.beyond[c] = before ? *firstAt - run : *lastAt + run;
  }
  return out;
}

// The heights from the slopes by Southwell's weighted least squares, solved by conjugate
// gradients (Jacobi preconditioned) from `start`.
struct Edge {
  int a, b;
  double difference, weight;  // h_b - h_a wanted, 1 / its variance
};

std::vector<double> southwell(int unknowns, const std::vector<Edge>& edges, std::vector<double> h) {
  std::vector<double> diag(unknowns, 0), rhs(unknowns, 0);
  for (const Edge& e : edges) {
    diag[e.a] += e.weight;
    diag[e.b] += e.weight;
    rhs[e.b] += e.weight * e.difference;
    rhs[e.a] -= e.weight * e.difference;
  }
  double meanDiag = 0;
  for (double d : diag) meanDiag += d / unknowns;
  const double ridge = 1e-12 * meanDiag;  // holds the piston, removed afterwards
  const auto apply = [&](const std::vector<double>& v, std::vector<double>& out) {
    for (int i = 0; i < unknowns; ++i) out[i] = ridge * v[i];
    for (const Edge& e : edges) {
      const double d = e.weight * (v[e.b] - v[e.a]);
      out[e.b] += d;
      out[e.a] -= d;
    }
  };
  std::vector<double> r(unknowns), z(unknowns), p(unknowns), q(unknowns);
  apply(h, q);
  double bnorm = 0;
  for (int i = 0; i < unknowns; ++i) {
    r[i] = rhs[i] - q[i];
    bnorm += rhs[i] * rhs[i];
  }
  if (bnorm == 0) return h;
  double rz = 0;
  for (int i = 0; i < unknowns; ++i) {
    z[i] = r[i] / (diag[i] + ridge);
    p[i] = z[i];
    rz += r[i] * z[i];
  }
  for (int iteration = 0; iteration < 20 * unknowns; ++iteration) {
    apply(p, q);
    double pq = 0;
    for (int i = 0; i < unknowns; ++i) pq += p[i] * q[i];
    const double alpha = rz / pq;
    double rr = 0;
    for (int i = 0; i < unknowns; ++i) {
      h[i] += alpha * p[i];
      r[i] -= alpha * q[i];
      rr += r[i] * r[i];
    }
    if (rr < 1e-24 * bnorm) break;
    double rzNext = 0;
    for (int i = 0; i < unknowns; ++i) {
      z[i] = r[i] / (diag[i] + ridge);
      rzNext += r[i] * z[i];
    }
    const double beta = rzNext / rz;
    rz = rzNext;
    for (int i = 0; i < unknowns; ++i) p[i] = z[i] + beta * p[i];
  }
  return h;
}

// Least squares by the normal equations, solved by Gaussian elimination with pivoting.
std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> b) {
  const std::size_t n = b.size();
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < n; ++row)
      if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (std::size_t row = col + 1; row < n; ++row) {
      const double factor = a[row][col] / a[col][col];
      for (std::size_t k = col; k < n; ++k) a[row][k] -= factor * a[col][k];
      b[row] -= factor * b[col];
    }
  }
  std::vector<double> x(n);
  for (std::size_t i = n; i-- > 0;) {
    double sum = b[i];
    for (std::size_t k = i + 1; k < n; ++k) sum -= a[i][k] * x[k];
    x[i] = sum / a[i][i];
  }
  return x;
}

// Everything that follows from one set of slopes.
class Integration {
 public:
  Integration(const CellGrid& grid, const std::vector<double>& sx, const std::vector<double>& sy)
      : grid_(grid) {
    const int N = grid.across();
    // The cells joined to another by a known slope along their common side, and the
    // largest set of cells so joined (an island apart would float at its own height).
    std::vector<int> parent(N * N);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int c) {
      while (parent[c] != c) c = parent[c] = parent[parent[c]];
      return c;
    };
    const auto joined = [&](int a, int b, const std::vector<double>& s) {
      return grid.inMap(a) && grid.inMap(b) && std::isfinite(s[a]) && std::isfinite(s[b]);
    };
    for (int j = 0; j < N; ++j) {
      for (int i = 0; i < N; ++i) {
        const int c = j * N + i;
        if (i + 1 < N && joined(c, c + 1, sx)) parent[root(c)] = root(c + 1);
        if (j + 1 < N && joined(c, c + N, sy)) parent[root(c)] = root(c + N);
      }
    }
    std::vector<int> size(N * N, 0);
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) {
        const int c = j * N + i;
        const bool linked = (i + 1 < N && joined(c, c + 1, sx)) ||
                            (i > 0 && joined(c - 1, c, sx)) ||
                            (j + 1 < N && joined(c, c + N, sy)) || (j > 0 && joined(c - N, c, sy));
        if (linked) ++size[root(c)];
      }
    const int biggest = static_cast<int>(std::max_element(size.begin(), size.end()) - size.begin());
    id_.assign(N * N, -1);
    for (int c = 0; c < N * N; ++c) {
      if (size[root(c)] > 0 && root(c) == biggest && grid.inMap(c)) {
        id_[c] = static_cast<int>(cells_.size());
        cells_.push_back(c);
      }
    }
  }

  const std::vector<int>& cells() const { return cells_; }

  // The heights (NaN outside) from slopes and their uncertainties, piston, tilt and focus
  // removed; `terms` gets Z1 ... Z37 of the heights before the removal.
  std::vector<double> heights(const std::vector<double>& gx, const std::vector<double>& sx,
                              const std::vector<double>& gy, const std::vector<double>& sy,
                              std::vector<double>& terms) {
    const int N = grid_.across();
    const double h = grid_.cell();
    std::vector<Edge> edges;
    for (int c : cells_) {
      const int i = c % N, j = c / N;
      if (i + 1 < N && id_[c + 1] >= 0 && std::isfinite(gx[c]) && std::isfinite(gx[c + 1]))
        edges.push_back({id_[c], id_[c + 1], h * 0.5 * (gx[c] + gx[c + 1]),
                         4 / (h * h * (sx[c] * sx[c] + sx[c + 1] * sx[c + 1]))});
      if (j + 1 < N && id_[c + N] >= 0 && std::isfinite(gy[c]) && std::isfinite(gy[c + N]))
        edges.push_back({id_[c], id_[c + N], h * 0.5 * (gy[c] + gy[c + N]),
                         4 / (h * h * (sy[c] * sy[c] + sy[c + N] * sy[c + N]))});
    }
    if (start_.empty()) start_.assign(cells_.size(), 0);
    std::vector<double> solved = southwell(static_cast<int>(cells_.size()), edges, start_);
    if (first_) {
      start_ = solved;
      first_ = false;
    }
    std::vector<double> out(N * N, kNaN);
    for (std::size_t k = 0; k < cells_.size(); ++k) out[cells_[k]] = solved[k];
    terms = zernikeFit(grid_, out);
    const double a = grid_.mirrorRadius();
    for (int c : cells_) {
      for (int t = 1; t <= 4; ++t)
        out[c] -= terms[t] * zernike(t, grid_.x(c % N) / a, grid_.x(c / N) / a).value;
    }
    return out;
  }

 private:
  const CellGrid& grid_;
  std::vector<int> id_, cells_;
  std::vector<double> start_;
  bool first_ = true;
};

// The figures of a map.
struct Figures {
  double pv = 0, rms = 0, strehl = 0, astigmatism = 0, axis = 0;
  std::vector<double> zernike;
};

Figures figuresOf(const std::vector<double>& heights, const std::vector<double>& zernike,
                  double wavelength) {
  Figures f;
  double low = std::numeric_limits<double>::infinity(), high = -low, sum = 0, sum2 = 0;
  int count = 0;
  for (double v : heights) {
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
    sum += v;
    sum2 += v * v;
    ++count;
  }
  f.pv = high - low;
  f.rms = std::sqrt(std::max(0.0, sum2 / count - (sum / count) * (sum / count)));
  const double phase = 2 * kPi * 2 * f.rms / wavelength;
  f.strehl = std::exp(-phase * phase);
  f.zernike = zernike;
  for (int t = 1; t <= 4; ++t) f.zernike[t] = 0;
  f.astigmatism = astigmatismOf(zernike[5], zernike[6]);
  f.axis = astigmatismAxis(zernike[5], zernike[6]);
  return f;
}

double spread(const std::vector<double>& values, double centre) {
  double sum = 0;
  for (double v : values) sum += (v - centre) * (v - centre);
  return values.size() > 1 ? std::sqrt(sum / (values.size() - 1)) : 0;
}

// The cells of the disc left out of the map because a series' positions never reach their
// nulls, by series and side, with the position their nulls lie beyond.
std::vector<UnreachedCells> unreachedCells(
    const CellGrid& grid, const std::vector<int>& mapped,
    std::initializer_list<std::pair<const MapSeries*, const Slopes*>> series) {
  const int cells = grid.across() * grid.across();
  std::vector<bool> inMap(cells, false);
  for (int c : mapped) inMap[c] = true;
  std::vector<UnreachedCells> out;
  for (const auto& [s, slopes] : series) {
    for (int side : {-1, 1}) {
      UnreachedCells u;
      u.knifeDegrees = s->knifeDegrees;
      u.before = side < 0;
      for (int c = 0; c < cells; ++c) {
        if (!grid.inMap(c) || inMap[c] || slopes->side[c] != side) continue;
        // Every null lies beyond its own bound: all of them beyond the nearest.
        u.position = u.cells == 0 ? slopes->beyond[c]
                     : u.before   ? std::max(u.position, slopes->beyond[c])
                                  : std::min(u.position, slopes->beyond[c]);
        ++u.cells;
      }
      if (u.cells > 0) out.push_back(u);
    }
  }
  return out;
}

}  // namespace

CellGrid::CellGrid(const Disc& disc, double mirrorRadius, double innerEdge, int width, int height,
                   int cellsAcross)
    : disc_(disc),
      mirrorRadius_(mirrorRadius),
      innerEdge_(innerEdge),
      width_(width),
      height_(height) {
  if (!(disc.radius > 0) || !(mirrorRadius > 0)) throw MapError("no disc");
  // An even number of cells, so that the map can be made again on cells twice as large.
  across_ = cellsAcross > 0
                ? std::max(cellsAcross, 2)
                : 2 * std::clamp(static_cast<int>(std::lround(disc.radius / 10)), 16, 40);
  cellPixels_ = 2 * disc.radius / across_;
  cell_ = 2 * mirrorRadius / across_;
  const double unitsPerPixel = mirrorRadius / disc.radius;
  columnCell_.assign(width, -1);
  for (int px = 0; px < width; ++px) {
    const double at = std::floor((px + 0.5 - disc.x) / cellPixels_ + 0.5 * across_);
    if (at >= 0 && at < across_) columnCell_[px] = static_cast<int>(at);
  }
  rowCell_.assign(height, -1);
  for (int py = 0; py < height; ++py) {
    const double at = std::floor(0.5 * across_ - (py + 0.5 - disc.y) / cellPixels_);
    if (at >= 0 && at < across_) rowCell_[py] = static_cast<int>(at);
  }
  const auto spans = [&](double inner, double outer, std::vector<Span>& out) {
    for (int py = 0; py < height; ++py) {
      const double dy = py + 0.5 - disc.y;
      if (std::abs(dy) > outer) continue;
      const double wide = std::sqrt(outer * outer - dy * dy);
      const double narrow = std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : -1;
      const auto column = [&](double x) {
        return std::clamp(static_cast<int>(std::ceil(x - 0.5)), 0, width);
      };
      // Pixel centres within [disc.x - wide, disc.x + wide], less those within the inner.
      const int a = column(disc.x - wide), d = column(disc.x + wide + 1e-9);
      if (narrow < 0) {
        if (a < d) out.push_back({py, a, d});
      } else {
        const int b = column(disc.x - narrow), c = column(disc.x + narrow + 1e-9);
        if (a < b) out.push_back({py, a, b});
        if (c < d) out.push_back({py, c, d});
      }
    }
  };
  spans(0, 0.985 * disc.radius, discSpans_);
  spans(1.08 * disc.radius, 1.3 * disc.radius, groundSpans_);
  const int cells = across_ * across_;
  count_.assign(cells, 0);
  centroidX_.assign(cells, 0);
  centroidY_.assign(cells, 0);
  for (const Span& s : discSpans_) {
    const int j = rowCell_[s.y];
    if (j < 0) continue;
    for (int px = s.from; px < s.to; ++px) {
      const int i = columnCell_[px];
      if (i < 0) continue;
      const int c = j * across_ + i;
      count_[c] += 1;
      centroidX_[c] += (px + 0.5 - disc.x) * unitsPerPixel;
      centroidY_[c] += -(s.y + 0.5 - disc.y) * unitsPerPixel;
    }
  }
  inMap_.assign(cells, false);
  for (int c = 0; c < cells; ++c) {
    if (count_[c] > 0) {
      centroidX_[c] /= count_[c];
      centroidY_[c] /= count_[c];
    }
    const double r = std::hypot(x(c % across_), x(c / across_));
    inMap_[c] = count_[c] > 0 && r >= innerEdge && r <= 0.97 * mirrorRadius;
  }
}

CellGrid::Light CellGrid::measure(const Raster& grey, const ToneCurve& tone) const {
  if (grey.width != width_ || grey.height != height_ || grey.channels != 1)
    throw MapError("a picture not the size of the others");
  // The light of each level: the levels themselves for linear pictures (kept exact).
  LightTable light{};
  if (tone.tone == Tone::Linear)
    for (int v = 0; v < 256; ++v) light[v] = static_cast<float>(v);
  else
    light = lightTable(tone);
  std::vector<double> sum(std::size_t(across_) * across_, 0);
  for (const Span& s : discSpans_) {
    const int j = rowCell_[s.y];
    if (j < 0) continue;
    const std::uint8_t* row = grey.row(s.y);
    double* cells = sum.data() + std::size_t(j) * across_;
    for (int px = s.from; px < s.to; ++px) {
      const int i = columnCell_[px];
      if (i >= 0) cells[i] += light[row[px]];
    }
  }
  Light out;
  out.cells.resize(sum.size());
  for (std::size_t c = 0; c < sum.size(); ++c)
    out.cells[c] = count_[c] > 0 ? static_cast<float>(sum[c] / count_[c])
                                 : std::numeric_limits<float>::quiet_NaN();
  double ground = 0, pixels = 0;
  for (const Span& s : groundSpans_) {
    const std::uint8_t* row = grey.row(s.y);
    for (int px = s.from; px < s.to; ++px) ground += light[row[px]];
    pixels += s.to - s.from;
  }
  out.dark = pixels > 0 ? ground / pixels : 0;
  return out;
}

std::vector<double> zernikeFit(const CellGrid& grid, const std::vector<double>& heights) {
  const int N = grid.across();
  const double a = grid.mirrorRadius();
  std::vector<std::vector<double>> normal(kMaxNoll, std::vector<double>(kMaxNoll, 0));
  std::vector<double> rhs(kMaxNoll, 0), basis(kMaxNoll);
  for (int c = 0; c < N * N; ++c) {
    if (!std::isfinite(heights[c])) continue;
    for (int t = 0; t < kMaxNoll; ++t)
      basis[t] = zernike(t + 1, grid.x(c % N) / a, grid.x(c / N) / a).value;
    for (int r = 0; r < kMaxNoll; ++r) {
      rhs[r] += basis[r] * heights[c];
      for (int t = 0; t < kMaxNoll; ++t) normal[r][t] += basis[r] * basis[t];
    }
  }
  const std::vector<double> c = solve(normal, rhs);
  std::vector<double> out(kMaxNoll + 1, 0);
  for (int t = 0; t < kMaxNoll; ++t) out[t + 1] = c[t];
  return out;
}

SlopeFit fitSlopes(const MapRequest& request, const double* focus) {
  if (!request.grid || request.series.empty()) throw MapError("no series");
  const CellGrid& grid = *request.grid;
  const Trace3D target(Surface3D{Surface{request.radiusOfCurvature, request.conic, {}, {}}, 0, {}},
                       request.source);
  const int N = grid.across();
  const double a = grid.mirrorRadius();
  constexpr int kTerms = kMaxNoll - 1;  // Z2 ... Z37: piston has no slope
  std::vector<std::vector<double>> normal(kTerms, std::vector<double>(kTerms, 0));
  std::vector<double> rhs(kTerms, 0), row(kTerms);
  for (const MapSeries& series : request.series) {
    const Slopes slopes = slopesOf(request, series, target);
    const std::vector<double> u = slopes.total();
    const Offset n = knifeNormal(series.knifeDegrees);
    for (int c = 0; c < N * N; ++c) {
      if (!std::isfinite(slopes.value[c]) || !(u[c] > 0)) continue;
      const double weight = 1 / (u[c] * u[c]);
      for (int t = 0; t < kTerms; ++t) {
        const ZernikeValue z = zernike(t + 2, grid.x(c % N) / a, grid.x(c / N) / a);
        row[t] = (z.dx * n[0] + z.dy * n[1]) / a;
      }
      double slope = slopes.value[c];
      if (focus) {  // the focus known: its slope taken off, its term out of the fit
        slope -= *focus * row[2];
        row[2] = 0;
      }
      for (int r = 0; r < kTerms; ++r) {
        rhs[r] += weight * row[r] * slope;
        for (int t = 0; t < kTerms; ++t) normal[r][t] += weight * row[r] * row[t];
      }
    }
  }
  // A term that no slope of the series sees (tilt y for the upright knife alone) is held
  // at 0 by a ridge far below every other.
  double trace = 0;
  for (int t = 0; t < kTerms; ++t) trace += normal[t][t];
  for (int t = 0; t < kTerms; ++t) normal[t][t] += 1e-12 * trace;
  const std::vector<double> c = solve(normal, rhs);
  if (!std::isfinite(c[3]) || !std::isfinite(c[4])) throw MapError("too few cells with a null");
  return {focus ? *focus : c[2], {c[3], c[4]}};  // Z4, Z5, Z6
}

AstigmatismParts splitAstigmatism(const Astigmatism& upright, const Astigmatism& turned) {
  return {{(upright.z5 - turned.z5) / 2, (upright.z6 - turned.z6) / 2},
          {(upright.z5 + turned.z5) / 2, (upright.z6 + turned.z6) / 2}};
}

double astigmatismOf(double z5, double z6) {
  return 4 * std::sqrt(6.0) * std::hypot(z5, z6);
}

double astigmatismAxis(double z5, double z6) {
  // Z5 sin 2phi + Z6 cos 2phi = A cos 2(phi - axis): the glass highest, the surface most
  // curved, along the axis.
  double axis = 0.5 * std::atan2(z5, z6) * 180 / kPi;
  if (axis < 0) axis += 180;
  return axis >= 180 ? axis - 180 : axis;
}

AstigmatismUncertainty astigmatismUncertainty(double z5, double z6, double c55, double c56,
                                              double c66) {
  // The error across the magnitude's direction adds to the magnitude too (the estimate's
  // length is biased away from 0 by about that variance over twice the length), as much as
  // the one along it where the magnitude is near 0; and the axis is not known at all where
  // the magnitude is within twice the largest standard deviation of its noise.
  const double n = std::hypot(z5, z6);
  const double r5 = n > 0 ? z5 / n : 1, r6 = n > 0 ? z6 / n : 0;
  const double along = std::max(0.0, c55 * r5 * r5 + 2 * c56 * r5 * r6 + c66 * r6 * r6);
  const double across = std::max(0.0, c55 * r6 * r6 - 2 * c56 * r5 * r6 + c66 * r5 * r5);
  const double largest =
      0.5 * (c55 + c66) + std::sqrt(0.25 * (c55 - c66) * (c55 - c66) + c56 * c56);
  AstigmatismUncertainty u;
  const double variance = along + (across > 0 ? 4 * across * across / (across + n * n) : 0);
  u.nm = kAstigmatismWidening * astigmatismOf(std::sqrt(variance), 0);
  const double known = n * n - 4 * largest;
  u.axisDegrees = known > 0
                      ? std::min(45.0, kAstigmatismWidening * 90 / kPi * std::sqrt(across / known))
                      : 45.0;  // +-90 degrees: any axis
  return u;
}

SurfaceMap mapSurface(const MapRequest& request) {
  if (!request.grid) throw MapError("no cells");
  const CellGrid& grid = *request.grid;
  const MapSeries* upright = nullptr;
  const MapSeries* turned = nullptr;
  for (const MapSeries& s : request.series) {
    if (s.knifeDegrees == 0) upright = &s;
    if (s.knifeDegrees == 90) turned = &s;
  }
  if (!upright || !turned)
    throw MapError("the map needs a series with the knife at 0 and one at 90 degrees");
  const Trace3D target(Surface3D{Surface{request.radiusOfCurvature, request.conic, {}, {}}, 0, {}},
                       request.source);
  const Slopes sx = slopesOf(request, *upright, target);
  const Slopes sy = slopesOf(request, *turned, target);
  const std::vector<double> ux = sx.total(), uy = sy.total();
  Integration integration(grid, ux, uy);
  int inMap = 0;
  for (int c = 0; c < grid.across() * grid.across(); ++c) inMap += grid.inMap(c);
  if (integration.cells().size() < 16) throw MapError("too few cells with a null in both series");

  SurfaceMap out;
  out.across = grid.across();
  out.x0 = grid.x0();
  out.cell = grid.cell();
  out.slitWidth[0] = sx.slitWidth;
  out.slitWidth[1] = sy.slitWidth;
  out.coverage = static_cast<double>(integration.cells().size()) / inMap;
  out.unreached = unreachedCells(grid, integration.cells(), {{upright, &sx}, {turned, &sy}});
  std::vector<double> zernike;
  out.heights = integration.heights(sx.value, ux, sy.value, uy, zernike);
  const Figures best = figuresOf(out.heights, zernike, request.wavelength);
  out.zernike = best.zernike;
  out.pv = best.pv;
  out.rms = best.rms;
  out.strehl = best.strehl;
  out.astigmatism = best.astigmatism;
  out.axisDegrees = best.axis;

  // The profile: the mean height in rings one cell wide.
  const int N = grid.across();
  const int rings = N / 2 + 1;
  std::vector<double> ringR(rings, 0), ringH(rings, 0), ringN(rings, 0);
  for (int c : integration.cells()) {
    const double r = std::hypot(grid.x(c % N), grid.x(c / N));
    const int b = std::min(rings - 1, static_cast<int>(r / grid.cell()));
    ringR[b] += r;
    ringH[b] += out.heights[c];
    ringN[b] += 1;
  }
  for (int b = 0; b < rings; ++b)
    if (ringN[b] > 0) out.profile.push_back({ringR[b] / ringN[b], ringH[b] / ringN[b]});

  // The uncertainties: the slopes drawn again about their values, the reference's part
  // the same for both series when they share it.
  const bool shared = upright->reference.cells == turned->reference.cells;
  NormalDraws draws(20270103);
  std::vector<Figures> drawn;
  for (int d = 0; d < request.draws; ++d) {
    std::vector<double> gx = sx.value, gy = sy.value;
    for (std::size_t c = 0; c < gx.size(); ++c) {
      const double reference = draws.next();
      const double other = shared ? reference : draws.next();
      if (std::isfinite(gx[c])) gx[c] += sx.sigma[c] * draws.next() + sx.common[c] * reference;
      if (std::isfinite(gy[c])) gy[c] += sy.sigma[c] * draws.next() + sy.common[c] * other;
    }
    std::vector<double> z;
    const std::vector<double> h = integration.heights(gx, ux, gy, uy, z);
    drawn.push_back(figuresOf(h, z, request.wavelength));
    if (request.progress) request.progress(double(d + 1) / (request.draws + 1));
  }
  // And the cells' own size: the map on cells twice as large (each the mean of four cells'
  // slopes) differs from it by about three times the error of the map's (the error of
  // Southwell's differences goes as the cell's size squared).
  const CellGrid coarse(grid.disc(), grid.mirrorRadius(), grid.innerEdge(), grid.width(),
                        grid.height(), N / 2);
  Figures coarseFigures = best;
  bool hasCoarse = false;
  if (N % 2 == 0) {
    const auto merge = [&](const std::vector<double>& g) {
      std::vector<double> out(std::size_t(N / 2) * (N / 2), kNaN);
      for (int j = 0; j + 1 < N; j += 2)
        for (int i = 0; i + 1 < N; i += 2) {
          const int c = j * N + i;
          out[(j / 2) * (N / 2) + i / 2] = 0.25 * (g[c] + g[c + 1] + g[c + N] + g[c + N + 1]);
        }
      return out;
    };
    const std::vector<double> cx = merge(sx.value), cy = merge(sy.value);
    const std::vector<double> cux = merge(ux), cuy = merge(uy);
    Integration coarseIntegration(coarse, cux, cuy);
    if (coarseIntegration.cells().size() >= 16) {
      std::vector<double> z;
      const std::vector<double> h = coarseIntegration.heights(cx, cux, cy, cuy, z);
      coarseFigures = figuresOf(h, z, request.wavelength);
      hasCoarse = true;
    }
  }
  const auto uncertainty = [&](auto member, double centre) {
    std::vector<double> values;
    for (const Figures& f : drawn) values.push_back(member(f));
    const double cells = hasCoarse ? (member(coarseFigures) - centre) / 3 : 0;
    return std::hypot(spread(values, centre), cells);
  };
  out.pvUncertainty = uncertainty([](const Figures& f) { return f.pv; }, out.pv);
  out.rmsUncertainty = uncertainty([](const Figures& f) { return f.rms; }, out.rms);
  out.strehlUncertainty = uncertainty([](const Figures& f) { return f.strehl; }, out.strehl);
  // The astigmatism's from the covariance of Z5 and Z6 over the draws, with the cells' size's
  // part (a third of the coarser map's difference) as one more error of both.
  double c55 = 0, c56 = 0, c66 = 0;
  for (const Figures& f : drawn) {
    const double d5 = f.zernike[5] - out.zernike[5], d6 = f.zernike[6] - out.zernike[6];
    c55 += d5 * d5, c56 += d5 * d6, c66 += d6 * d6;
  }
  const double dof = drawn.size() > 1 ? static_cast<double>(drawn.size() - 1) : 1;
  c55 /= dof, c56 /= dof, c66 /= dof;
  if (hasCoarse) {
    const double d5 = (coarseFigures.zernike[5] - out.zernike[5]) / 3;
    const double d6 = (coarseFigures.zernike[6] - out.zernike[6]) / 3;
    c55 += d5 * d5, c56 += d5 * d6, c66 += d6 * d6;
  }
  const AstigmatismUncertainty ua =
      astigmatismUncertainty(out.zernike[5], out.zernike[6], c55, c56, c66);
  out.astigmatismUncertainty = ua.nm;
  out.axisUncertainty = ua.axisDegrees;
  out.zernikeUncertainty.assign(kMaxNoll + 1, 0);
  for (int t = 5; t <= kMaxNoll; ++t)
    out.zernikeUncertainty[t] =
        uncertainty([t](const Figures& f) { return f.zernike[t]; }, out.zernike[t]);
  return out;
}

}  // namespace cuchilla::analysis
