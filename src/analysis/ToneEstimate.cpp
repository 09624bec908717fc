// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ToneEstimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cuchilla::analysis {

namespace {

// A pair counts where neither pixel is at white and both its fractions lie inside this
// margin of all dark and all light (the line the fractions follow bends at either end).
constexpr double kMargin = 0.05;
// The bins used lie this far inside the margin on a picture's mean sum.
constexpr double kClear = 0.12;
// The balance's range (-1 to 1) in bins, and the pairs a bin needs to count.
constexpr int kBins = 16;
constexpr int kBinPairs = 40;

double groundOf(const std::array<std::uint32_t, 256>& counts, const LightTable& light) {
  double sum = 0, n = 0;
  for (int v = 0; v < 256; ++v) sum += counts[v] * double(light[v]), n += counts[v];
  return n > 0 ? sum / n : 0;
}

}  // namespace

double toneMisfit(const std::vector<ToneSample>& pictures, const ToneSample* reference,
                  const ToneCurve& curve) {
  const LightTable light = lightTable(curve);
  const double referenceGround = reference ? groundOf(reference->ground, light) : 0;
  double squares = 0, weight = 0;
  int bins = 0;
  // A pair's fractions of light (NaN where a pixel is at white or the reference dark).
  const auto fractions = [&](const ToneSample& p, std::size_t i, double ground, double& right,
                             double& left) {
    const auto leftLight = [&](const ToneSample& t) {
      const std::uint8_t* q = &t.left[4 * i];
      const double fx = t.fx[i], fy = t.fy[i];
      return (1 - fy) * ((1 - fx) * light[q[0]] + fx * light[q[1]]) +
             fy * ((1 - fx) * light[q[2]] + fx * light[q[3]]);
    };
    const auto white = [&](const ToneSample& t) {
      const std::uint8_t* q = &t.left[4 * i];
      return std::max({t.right[i], q[0], q[1], q[2], q[3]}) >= kWhite;
    };
    right = left = std::nan("");
    if (white(p) || (reference && white(*reference))) return;
    double r = light[p.right[i]] - ground, l = leftLight(p) - ground;
    if (reference) {
      const double lr = light[reference->right[i]] - referenceGround;
      const double ll = leftLight(*reference) - referenceGround;
      if (lr < 8 || ll < 8) return;
      r /= lr, l /= ll;
    }
    right = r, left = l;
  };
  for (const ToneSample& p : pictures) {
    const double ground = groundOf(p.ground, light);
    std::array<double, kBins> sum{}, square{};
    std::array<int, kBins> count{};
    // Each pair of a couple placed by the other's balance.
    for (std::size_t i = 0; i + 1 < p.right.size(); i += 2) {
      double r[2], l[2];
      fractions(p, i, ground, r[0], l[0]);
      fractions(p, i + 1, ground, r[1], l[1]);
      for (int k = 0; k < 2; ++k) {
        const double right = r[k], left = l[k], nr = r[1 - k], nl = l[1 - k];
        if (!std::isfinite(right) || !std::isfinite(nr)) continue;
        const auto inside = [](double f) { return f > kMargin && f < 1 - kMargin; };
        if (!inside(nr) || !inside(nl)) continue;
        const double balance = (nr - nl) / (nr + nl);
        const int bin = std::min(kBins - 1, static_cast<int>((balance + 1) / 2 * kBins));
        sum[bin] += right + left;
        square[bin] += (right + left) * (right + left);
        ++count[bin];
      }
    }
    // The picture's mean sum, and each bin's departure from it less what its own noise
    // adds, weighted by its pairs.
    double mean = 0;
    int pairs = 0, used = 0;
    for (int b = 0; b < kBins; ++b) {
      if (count[b] >= kBinPairs) mean += sum[b], pairs += count[b], ++used;
    }
    if (used < 3) continue;
    mean /= pairs;
    for (int b = 0; b < kBins; ++b) {
      if (count[b] < kBinPairs) continue;
      // Only where the pairs lie well inside the margin: nearer it, the pairs kept are
      // those whose noise took them inside, and their sums lean with it.
      const double edge =
          std::max(std::abs(2.0 * b / kBins - 1), std::abs(2.0 * (b + 1) / kBins - 1));
      if (mean * (1 - edge) / 2 < kMargin + kClear || mean * (1 + edge) / 2 > 1 - kMargin - kClear)
        continue;
      const double m = sum[b] / count[b];
      const double noise = std::max(0.0, square[b] / count[b] - m * m) / (count[b] - 1);
      squares += count[b] * ((m - mean) * (m - mean) - noise) / (mean * mean);
      weight += count[b];
      ++bins;
    }
  }
  return bins >= 6 ? std::sqrt(std::max(0.0, squares / weight)) : std::nan("");
}

bool estimateTone(const std::vector<ToneSample>& pictures, const ToneSample* reference,
                  ToneCurve& found, double& misfit) {
  double best = std::numeric_limits<double>::infinity();
  const auto consider = [&](const ToneCurve& c) {
    const double m = toneMisfit(pictures, reference, c);
    if (std::isfinite(m) && m < best) best = m, found = c;
    return std::isfinite(m) ? m : std::numeric_limits<double>::infinity();
  };
  // A parameter of one family refined about the best of a scan: golden sections within a
  // step either side.
  const auto refine = [&](Tone tone, double from, double to, double step) {
    const auto curve = [&](double v) {
      return tone == Tone::Gamma ? ToneCurve{tone, v} : ToneCurve{tone, 2.2, v};
    };
    double bestValue = from, bestMisfit = std::numeric_limits<double>::infinity();
    for (double v = from; v <= to + 1e-9; v += step) {
      const double m = consider(curve(v));
      if (m < bestMisfit) bestMisfit = m, bestValue = v;
    }
    if (!std::isfinite(bestMisfit)) return;
    double a = std::max(from, bestValue - step), b = std::min(to, bestValue + step);
    const double g = (std::sqrt(5.0) - 1) / 2;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = consider(curve(c)), fd = consider(curve(d));
    for (int i = 0; i < 12; ++i) {
      if (fc < fd) {
        b = d, d = c, fd = fc, c = b - g * (b - a), fc = consider(curve(c));
      } else {
        a = c, c = d, fc = fd, d = a + g * (b - a), fd = consider(curve(d));
      }
    }
  };
  consider(ToneCurve{Tone::Srgb});
  refine(Tone::Gamma, 1.0, 3.5, 0.25);
  refine(Tone::SCurve, 0.5, 14, 0.5);
  misfit = best;
  return std::isfinite(best);
}

}  // namespace cuchilla::analysis
