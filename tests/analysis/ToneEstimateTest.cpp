// SPDX-License-Identifier: GPL-3.0-or-later
// The tone curve found from a series of pictures: drawn through a known curve, the curve
// found gives back the light, and the readings found with it match those with the curve
// told.
#include <gtest/gtest.h>

#include "CameraConditions.h"
#include "analysis/ToneEstimate.h"

namespace cuchilla::analysis {
namespace {

// The largest difference, over the grey levels from 20 to 235, between two curves' light,
// as a share of white.
double curveDistance(const ToneCurve& a, const ToneCurve& b) {
  const LightTable la = lightTable(a), lb = lightTable(b);
  double worst = 0;
  for (int v = 20; v <= 235; ++v) worst = std::max(worst, std::abs(la[v] - lb[v]) / 255.0);
  return worst;
}

TEST(ToneEstimate, FindsTheCurveThePicturesWereDrawnThrough) {
  struct Case {
    const char* name;
    ToneCurve drawn;
  } cases[] = {
      {"linear", {Tone::Linear}},
      {"sRGB", {Tone::Srgb}},
      {"gamma 1.8", {Tone::Gamma, 1.8}},
      {"S-curve of slope 6", {Tone::SCurve, 2.2, 6}},
      {"S-curve of slope 3", {Tone::SCurve, 2.2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesConditions conditions;
    conditions.discDiameter = 400;
    conditions.scene.camera.tone = c.drawn.tone;
    conditions.scene.camera.gamma = c.drawn.gamma;
    conditions.scene.camera.contrast = c.drawn.contrast;
    std::mt19937 rng(7);
    const SimulatedMirror m = conditionMirror(conditions, rng);
    const SimulatedSeries s = cameraSeries(m, conditions, rng);
    AnalysisRequest request = requestFor(m, s);
    request.tone = {Tone::Srgb};  // the first guess
    request.findTone = estimateTone;
    const Analysis found = analyse(request);
    ASSERT_TRUE(found.toneEstimated);
    EXPECT_LT(curveDistance(found.tone, c.drawn), 0.03);
    EXPECT_GT(found.toneMisfit, 0);
    EXPECT_LT(found.toneMisfit, 0.01);
    // The readings those with the curve told give.
    request.tone = c.drawn;
    request.findTone = nullptr;
    const Analysis told = analyse(request);
    EXPECT_FALSE(told.toneEstimated);
    ASSERT_EQ(found.zones.size(), told.zones.size());
    for (std::size_t z = 0; z < told.zones.size(); ++z) {
      EXPECT_NEAR(found.zones[z].reading, told.zones[z].reading, 0.006) << "zone " << z + 1;
    }
  }
}

TEST(ToneEstimate, TheWrongCurveBendsThePairsSums) {
  // Pairs of one picture at balances from -0.8 to 0.8 whose fractions sum to 0.9 in
  // linear light, written through an S-curve: read through it the sums are flat, read
  // as sRGB they bend; too few pairs tell nothing.
  const ToneCurve drawn{Tone::SCurve, 2.2, 6};
  Camera camera;
  camera.tone = drawn.tone;
  camera.contrast = drawn.contrast;
  const auto level = [&](double light) {
    return static_cast<std::uint8_t>(std::lround(255 * toneCurve(camera, light / 255)));
  };
  ToneSample reference, picture;
  reference.ground[level(10)] = 100;
  picture.ground[level(10)] = 100;
  const auto add = [](ToneSample& t, std::uint8_t right, std::uint8_t left) {
    t.right.push_back(right);
    for (int k = 0; k < 4; ++k) t.left.push_back(left);
    t.fx.push_back(0.3f);
    t.fy.push_back(0.6f);
  };
  for (int i = 0; i < 8000; ++i) {
    // Couples of neighbours at one balance.
    const double balance = -0.8 + 1.6 * (i / 2 % 400) / 399.0;
    const double full = 180 + 40 * (i / 2 % 7) / 6.0;  // uneven light
    add(reference, level(10 + full), level(10 + full));
    add(picture, level(10 + full * 0.45 * (1 + balance)), level(10 + full * 0.45 * (1 - balance)));
  }
  const std::vector<ToneSample> pictures{picture};
  const double flat = toneMisfit(pictures, &reference, drawn);
  const double bent = toneMisfit(pictures, &reference, ToneCurve{Tone::Srgb});
  EXPECT_LT(flat, 0.005);
  EXPECT_GT(bent, 4 * flat + 0.01);
  ToneCurve found;
  double misfit = 0;
  ToneSample few = picture;
  few.right.resize(50), few.left.resize(200), few.fx.resize(50), few.fy.resize(50);
  EXPECT_TRUE(std::isnan(toneMisfit({few}, &reference, drawn)));
  EXPECT_FALSE(estimateTone({few}, &reference, found, misfit));
}

}  // namespace
}  // namespace cuchilla::analysis
