// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ToneEstimate.h"

#include <cmath>
#include <limits>

namespace cuchilla::analysis {

namespace {

// A pair counts where neither pixel is at white and both its fractions lie inside this
// margin of all dark and all light (the line the fractions follow bends at either end).
constexpr double kMargin = 0.05;
// The bins used lie this far inside the margin on a picture's mean sum.
constexpr double kClear = 0.12;
constexpr int kWhiteLevel = 253;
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
  for (const ToneSample& p : pictures) {
    const double ground = groundOf(p.ground, light);
    std::array<double, kBins> sum{}, square{};
    std::array<int, kBins> count{};
    for (std::size_t i = 0; i < p.right.size(); ++i) {
      if (p.right[i] >= kWhiteLevel || p.left[i] >= kWhiteLevel) continue;
      double right = light[p.right[i]] - ground, left = light[p.left[i]] - ground;
      if (reference) {
        const std::uint8_t rr = reference->right[i], rl = reference->left[i];
        if (rr >= kWhiteLevel || rl >= kWhiteLevel) continue;
        const double lr = light[rr] - referenceGround, ll = light[rl] - referenceGround;
        if (lr < 8 || ll < 8) continue;
        right /= lr, left /= ll;
      }
      const auto inside = [](double f) { return f > kMargin && f < 1 - kMargin; };
      if (!inside(right) || !inside(left)) continue;
      const double balance = (right - left) / (right + left);
      const int bin = std::min(kBins - 1, static_cast<int>((balance + 1) / 2 * kBins));
      sum[bin] += right + left;
      square[bin] += (right + left) * (right + left);
      ++count[bin];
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
