// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures' tone curve found from the series itself. While nothing in a pair of window
// pixels (a pixel and its mirror image across the disc's vertical diameter) is all dark or
// all light, the two pass fractions 0.5 - e/s + m and 0.5 - e/s - m of the light, whatever
// the knife's position: their sum is the same for every pair of a picture, however
// different their balances. Read through the wrong curve the sum bends with the balance
// (a curve steeper in the middle than the true one raises the sum where the pair is
// unbalanced); the curve found is the one of a family that keeps it flattest.
#include <vector>

#include "analysis/Analysis.h"

namespace cuchilla::analysis {

// The curve of the family (power laws of exponent 1 to 3.5, the sRGB curve, the sRGB curve
// under a logistic contrast of slope up to 14) under which the pairs' sums in every
// picture depend least on their balance; `misfit` the root mean square of the sums'
// relative departures from their picture's mean under it. Without a reference, the
// pictures' light is not divided by the reference's. False when the samples hold too
// few pairs between dark and light to tell.
bool estimateTone(const std::vector<ToneSample>& pictures, const ToneSample* reference,
                  ToneCurve& found, double& misfit);

// The relative misfit of the pairs' sums under one curve (NaN when too few pairs).
double toneMisfit(const std::vector<ToneSample>& pictures, const ToneSample* reference,
                  const ToneCurve& curve);

}  // namespace cuchilla::analysis
