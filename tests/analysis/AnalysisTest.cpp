// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis' refusals, the disc, colour pictures and the pictures from files.
#include <gtest/gtest.h>

#include <numbers>

#include "SimulatedMirrors.h"

namespace cuchilla::analysis {
namespace {

// A 200 mm f/5 paraboloid, three zones, small pictures.
struct Small {
  SimulatedMirror mirror = smallMirror();
  Optics optics{mirror.surface, mirror.source};
  Scene scene = sceneOf(smallSetUp());
  AnalysisRequest request(std::vector<Raster>& pictures, const std::vector<double>& positions,
                          Raster* reference) {
    for (double p : positions) pictures.push_back(simulate(optics, scene, p));
    AnalysisRequest r;
    r.zones = mirror.zones;
    r.mirrorRadius = 100;
    for (std::size_t i = 0; i < positions.size(); ++i)
      r.pictures.push_back({&pictures[i], positions[i]});
    if (reference) {
      *reference = simulate(optics, scene, 0, true);
      r.reference = reference;
    }
    return r;
  }
};

std::vector<double> steps(double from, double to) {
  return positionsEvery(from, to, 0.1);
}

TEST(Refusals, AZoneNotReadSaysWhyAndTheOthersAreRead) {
  struct Case {
    double from, to;
    AnalysisError::Kind kind;
    std::vector<int> refused, read;
    double last;  // the last position on the refused zones' side of their nulls
  } cases[] = {
      // Zone 3's null is at about 1.9 mm: every picture up to 1.0 is before it.
      {0.0, 1.0, AnalysisError::Kind::AllBefore, {3}, {1, 2}, 1.0},
      // Zone 1's null is at 0.24 mm, zone 2's at 0.85: every picture from 1.0 is past them.
      {1.0, 2.5, AnalysisError::Kind::AllPast, {1, 2}, {3}, 1.0},
  };
  for (const Case& c : cases) {
    Small small;
    std::vector<Raster> pictures;
    Raster reference;
    const Analysis a = analyse(small.request(pictures, steps(c.from, c.to), &reference));
    std::vector<int> refused, read;
    for (const AnalysisError& e : a.refused) {
      refused.push_back(e.zone());
      EXPECT_EQ(e.kind(), c.kind) << "zone " << e.zone();
      // The signal never changes sign: no range to aim at, only the side to add pictures on.
      EXPECT_NEAR(e.from(), c.last, 1e-6) << "zone " << e.zone();
      EXPECT_NEAR(e.to(), c.last, 1e-6) << "zone " << e.zone();
    }
    for (const ZoneReading& z : a.zones) {
      read.push_back(z.zone);
      EXPECT_NEAR(z.reading, small.mirror.readings[z.zone - 1], 0.005) << "zone " << z.zone;
    }
    EXPECT_EQ(refused, c.refused) << c.from << " to " << c.to;
    EXPECT_EQ(read, c.read) << c.from << " to " << c.to;
  }
}

TEST(Refusals, PicturesOfDifferentSizesOrWithoutADisc) {
  Small small;
  std::vector<Raster> pictures;
  AnalysisRequest request = small.request(pictures, {0.1, 0.2, 0.3}, nullptr);
  Raster other(100, 100, 1);
  // A picture of another size is named and left out; a reference of another size than the
  // pictures leaves nothing to measure them by.
  request.pictures[2].raster = &other;
  const Analysis a = analyse(request);
  EXPECT_EQ(a.pictures[2].flag, PictureCheck::Flag::OtherSize);
  EXPECT_FALSE(a.pictures[2].used);
  request.pictures[2].raster = request.pictures[1].raster;
  Scene larger = small.scene;
  larger.width += 20;
  const Raster reference = simulate(small.optics, larger, 0, true);
  request.reference = &reference;
  try {
    analyse(request);
    ADD_FAILURE();
  } catch (const AnalysisError& e) {
    EXPECT_EQ(e.kind(), AnalysisError::Kind::SizesDiffer);
    EXPECT_EQ(e.picture(), -1);
  }
  request.reference = nullptr;
  Raster black(320, 260, 1);
  EXPECT_THROW(findDisc(black), AnalysisError);
  request.pictures.resize(1);
  EXPECT_THROW(analyse(request), AnalysisError);
}

TEST(Disc, FoundInTheReferenceOrTheBrightestPictureOrGiven) {
  Small small;
  std::vector<Raster> pictures;
  Raster reference;
  AnalysisRequest request = small.request(pictures, steps(-0.2, 2.3), &reference);
  const Analysis withReference = analyse(request);
  EXPECT_NEAR(withReference.disc.x, 161.3, 0.05);
  EXPECT_NEAR(withReference.disc.y, 128.7, 0.05);
  EXPECT_NEAR(withReference.disc.radius, 120, 0.05);
  request.reference = nullptr;
  const Analysis without = analyse(request);
  EXPECT_NEAR(without.disc.x, 161.3, 0.5);
  EXPECT_NEAR(without.disc.radius, 120, 0.5);
  request.disc = Disc{161.3, 128.7, 120};
  const Analysis given = analyse(request);
  EXPECT_EQ(given.disc.radius, 120);
  for (std::size_t z = 0; z < 3; ++z) {
    // Small pictures, evenly lit: every way of finding the disc gives the model's readings.
    EXPECT_NEAR(withReference.zones[z].reading, small.mirror.readings[z], 0.005) << z;
    EXPECT_NEAR(given.zones[z].reading, small.mirror.readings[z], 0.005) << z;
    EXPECT_NEAR(without.zones[z].reading, small.mirror.readings[z], 0.01) << z;
  }
}

TEST(Disc, AFrameThatCutsTheDiscLeavesItsRadius) {
  // The rays that leave the picture are not read: its border is not the dark outside.
  struct Case {
    const char* side;
    int width, height;
    double x, y;  // the disc's centre; its radius 150
  } cases[] = {
      {"whole", 400, 360, 201.3, 180.6},
      {"cut on the right", 314, 360, 201.3, 180.6},
      {"cut on the left", 400, 360, 110.4, 180.6},
      {"cut at the top", 400, 360, 201.3, 95.2},
  };
  const Optics optics(Surface{2000, -1, {}, {}}, Source::Moving);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    Scene scene;
    scene.width = c.width, scene.height = c.height;
    scene.disc = {c.x, c.y, 150};
    scene.noise = 2;
    scene.gradient = 0.2;
    const Disc found = findDisc(simulate(optics, scene, 0, true));
    EXPECT_NEAR(found.x, c.x, 0.05);
    EXPECT_NEAR(found.y, c.y, 0.05);
    EXPECT_NEAR(found.radius, 150, 0.05);
  }
}

TEST(Disc, ColourPicturesGiveTheReadingsOfTheirGrey) {
  Small small;
  std::vector<Raster> pictures;
  Raster reference;
  AnalysisRequest request = small.request(pictures, steps(-0.2, 2.3), &reference);
  const Analysis fromGrey = analyse(request);
  std::vector<Raster> colours;
  colours.reserve(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    Raster colour(pictures[i].width, pictures[i].height, 3);
    for (std::size_t k = 0; k < pictures[i].samples.size(); ++k) {
      for (int c = 0; c < 3; ++c) colour.samples[3 * k + c] = pictures[i].samples[k];
    }
    colours.push_back(std::move(colour));
    request.pictures[i].raster = &colours.back();
  }
  const Analysis fromColour = analyse(request);
  ASSERT_EQ(fromColour.zones.size(), 3u);
  for (std::size_t z = 0; z < 3; ++z) {
    EXPECT_EQ(fromColour.zones[z].reading, fromGrey.zones[z].reading);
    EXPECT_EQ(fromColour.zones[z].picturesUsed, fromGrey.zones[z].picturesUsed);
  }
}

TEST(Null, TheLinesCrossingAndItsUncertaintyForItsDistanceFromThePoints) {
  // u = sqrt(max(noise^2, scatter) (1/n + d^2/Sxx)) / |slope|, d the crossing's distance
  // from the points' mean position.
  struct Case {
    const char* what;
    std::vector<FitPoint> points;
    double null, uncertainty;
  } cases[] = {
      {"the crossing two steps from the points' mean: the slope's error extrapolated",
       {{1, 0.1, 0.01}, {2, 0.2, 0.01}, {3, 0.3, 0.01}},
       0,
       0.01 * std::sqrt(1.0 / 3 + 4.0 / 2) / 0.1},
      {"the crossing at the points' mean: the mean's error alone",
       {{1, -0.1, 0.01}, {2, 0, 0.01}, {3, 0.1, 0.01}},
       2,
       0.01 * std::sqrt(1.0 / 3) / 0.1},
      {"a scatter about the line larger than the points' own noise",
       {{1, -0.14, 0.001}, {2, -0.06, 0.001}, {3, 0.04, 0.001}, {4, 0.16, 0.001}},
       2.5,
       std::sqrt(2 * 0.01 * 0.01 / 4) / 0.1},
  };
  for (const Case& c : cases) {
    double null = -1, uncertainty = -1;
    ASSERT_TRUE(fitNull(c.points, null, uncertainty)) << c.what;
    EXPECT_NEAR(null, c.null, 1e-12) << c.what;
    EXPECT_NEAR(uncertainty, c.uncertainty, 1e-12) << c.what;
  }
  double null = 0, uncertainty = 0;
  EXPECT_FALSE(fitNull({{1, 0.1, 0.01}}, null, uncertainty)) << "one point";
  EXPECT_FALSE(fitNull({{1, 0.1, 0.01}, {2, 0.1, 0.01}}, null, uncertainty)) << "a level line";
  EXPECT_FALSE(fitNull({{1, 0.1, 0.01}, {1, 0.2, 0.01}}, null, uncertainty)) << "one position";
}

// A picture's grey levels through `encode` (linear light 0 to 1 in, 0 to 1 out), times a
// gain, clipped to 8 bits: what a camera's tone curve and exposure do to the light.
Raster throughCamera(const Raster& linear, double gain, double (*encode)(double)) {
  Raster out = linear;
  for (std::uint8_t& v : out.samples) {
    const double light = std::min(1.0, gain * v / 255.0);
    v = static_cast<std::uint8_t>(std::lround(255 * encode(light)));
  }
  return out;
}

double asDrawn(double light) {
  return light;
}
double srgbEncoded(double light) {
  return light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
}
double gamma22(double light) {
  return std::pow(light, 1 / 2.2);
}

TEST(Camera, ToneCurvesGainClippingAndACutFrameLeaveTheReadings) {
  struct Case {
    const char* what;
    double (*encode)(double);
    ToneCurve tone;
    double gainSpread;    // each picture's gain from 1 - spread to 1 + spread
    double brightness;    // the fully lit mirror's grey level; above 239 it clips
    double discX;         // the disc's centre; near the frame's side it is cut
    double outsideShare;  // at least this share of zone 3's windows outside the frame
    bool referenceWhite;  // the reference shows some of the disc at white
    AnalysisError::Kind refusal = AnalysisError::Kind::NoDisc;  // zone 3's, if refused
  } cases[] = {
      {"pictures as drawn", asDrawn, {}, 0, 200, 161.3, 0, false},
      {"sRGB pictures", srgbEncoded, {Tone::Srgb}, 0, 200, 161.3, 0, false},
      {"a power law of 2.2", gamma22, {Tone::Gamma, 2.2}, 0, 200, 161.3, 0, false},
      {"a gain of 0.75 to 1.25", asDrawn, {}, 0.25, 160, 161.3, 0, false},
      {"highlights clipped", asDrawn, {}, 0, 225, 161.3, 0, true},
      {"a gain up to 1.25 over an unclipped reference: the pictures' light at white",
       asDrawn,
       {},
       0.25,
       190,
       161.3,
       0,
       false},
      {"sRGB and a reference white over part of zone 3's radii",
       srgbEncoded,
       {Tone::Srgb},
       0,
       225,
       161.3,
       0,
       true,
       AnalysisError::Kind::OverExposed},
      {"the frame cutting a tenth of the disc's radius",
       asDrawn,
       {},
       0,
       200,
       320 - 108,
       0.01,
       false},
      {"the frame cutting a fifth: zone 3's outer radii lost",
       asDrawn,
       {},
       0,
       200,
       320 - 96,
       0.05,
       false,
       AnalysisError::Kind::CutByFrame},
  };
  for (const Case& c : cases) {
    Small small;
    small.scene.gradient = 0.3;
    small.scene.gradientAngle = 0.7;
    small.scene.noise = 1.5;  // dithers the 8-bit steps that the tone curves stretch
    small.scene.brightness = c.brightness;
    small.scene.disc.x = c.discX;
    std::vector<Raster> pictures;
    Raster reference;
    AnalysisRequest request = small.request(pictures, steps(-0.2, 2.3), &reference);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const double gain = 1 + c.gainSpread * std::cos(2.3 * i);  // from 1 - spread to 1 + spread
      pictures[i] = throughCamera(pictures[i], gain, c.encode);
    }
    reference = throughCamera(reference, 1, c.encode);
    request.tone = c.tone;
    request.disc = small.scene.disc;
    const Analysis a = analyse(request);
    const bool refused = c.refusal != AnalysisError::Kind::NoDisc;
    ASSERT_EQ(a.zones.size(), refused ? 2u : 3u) << c.what;
    if (refused) {
      ASSERT_EQ(a.refused.size(), 1u) << c.what;
      EXPECT_EQ(a.refused[0].kind(), c.refusal) << c.what;
      EXPECT_EQ(a.refused[0].zone(), 3) << c.what;
      EXPECT_GT(a.refused[0].share(), 0.01) << c.what;
    }
    for (const ZoneReading& z : a.zones) {
      EXPECT_NEAR(z.reading, small.mirror.readings[z.zone - 1], 0.005)
          << c.what << ", zone " << z.zone;
    }
    EXPECT_GE(a.notes.outside[2], c.outsideShare) << c.what;
    EXPECT_EQ(a.notes.outside[2] > 0, c.outsideShare > 0) << c.what;
    EXPECT_EQ(a.notes.referenceWhite > 0.01, c.referenceWhite)
        << c.what << ": " << a.notes.referenceWhite;
  }
}

TEST(Camera, WithTheTargetKnownACutZoneIsReadOverTheRadiiItHas) {
  // The frame cuts a fifth of the disc's radius: zone 3 keeps its radii to about 111 of its
  // 120 pixels, and the target's reading over the rest makes up for them.
  Small small;
  small.scene.disc.x = 320 - 96;
  small.scene.noise = 1.5;
  std::vector<Raster> pictures;
  Raster reference;
  AnalysisRequest request = small.request(pictures, steps(-0.2, 2.3), &reference);
  request.disc = small.scene.disc;
  const Analysis without = analyse(request);
  ASSERT_EQ(without.refused.size(), 1u);
  EXPECT_EQ(without.refused[0].kind(), AnalysisError::Kind::CutByFrame);
  request.target = &small.optics;
  const Analysis a = analyse(request);
  EXPECT_TRUE(a.refused.empty());
  ASSERT_EQ(a.zones.size(), 3u);
  EXPECT_GT(a.notes.lost[2], 0.01);
  for (const ZoneReading& z : a.zones) {
    EXPECT_NEAR(z.reading, small.mirror.readings[z.zone - 1], 0.005) << "zone " << z.zone;
  }
}

TEST(Uncertainty, WidenedByTheDiscsEdgeWhereTheTargetTellsHowTheReadingFollowsTheRadius) {
  for (const double blur : {0.0, 3.0}) {
    Small small;
    small.scene.camera.blur = blur;
    small.scene.noise = 1.5;
    std::vector<Raster> pictures;
    Raster reference;
    AnalysisRequest request = small.request(pictures, steps(-0.2, 2.3), &reference);
    const Analysis without = analyse(request);
    // The edge's width from 3/4 to 1/4 of the light: about a pixel as drawn, 1.35 sigma
    // more blurred.
    EXPECT_NEAR(without.disc.edge, blur > 0 ? 1.35 * blur : 0.7, 0.6) << blur;
    request.target = &small.optics;
    const Analysis with = analyse(request);
    ASSERT_EQ(with.zones.size(), 3u);
    ASSERT_EQ(without.zones.size(), 3u);
    // A sharp rim holds no light past its edge, nor is there any blur to make up for.
    if (blur == 0) {
      EXPECT_NEAR(with.disc.shape, 0, 0.05);
    }
    for (std::size_t z = 0; z < 3; ++z) {
      ASSERT_EQ(with.notes.lost[z], 0) << z;
      // 2 x (0.1 x edge, shape / sqrt 3) / radius of the zone's reading from the paraxial
      // centre, and 3 % and 20 % of the blur's correction, added in quadrature.
      const double t =
          small.optics.reading(small.mirror.zones.inner(z), small.mirror.zones.outer(z));
      const double radius = std::hypot(0.1 * with.disc.edge, with.disc.shape / std::sqrt(3.0));
      const double term = 2 * radius / with.disc.radius * t;
      const double blurred = with.zones[z].blurCorrection;
      EXPECT_NEAR(
          with.zones[z].uncertainty,
          std::hypot(std::hypot(without.zones[z].uncertainty, term), 0.03 * blurred, 0.2 * blurred),
          1e-9)
          << "blur " << blur << ", zone " << z + 1;
      EXPECT_EQ(without.zones[z].blurCorrection, 0);
      if (blur > 0) {
        EXPECT_GT(std::abs(blurred), 1e-4) << "zone " << z + 1;
      }
      // The blur moves the readings of so small a disc by a few micrometres: within the
      // widened uncertainty.
      EXPECT_NEAR(with.zones[z].reading, small.mirror.readings[z], 2 * with.zones[z].uncertainty)
          << "blur " << blur << ", zone " << z + 1;
    }
  }
}

TEST(Camera, ATiltedCameraSeesAnEllipseAndTheWindowsFollowIt) {
  struct Case {
    double tilt, axis;  // radians
  } cases[] = {{0.175, 0.4}, {0.175, 1.9}, {0.1, 0}};
  for (const Case& c : cases) {
    Small small;
    small.scene.camera.tilt = c.tilt;
    small.scene.camera.tiltAxis = c.axis;
    std::vector<Raster> pictures;
    Raster reference;
    AnalysisRequest request = small.request(pictures, steps(-0.2, 2.3), &reference);
    const Analysis a = analyse(request);
    EXPECT_NEAR(a.disc.x, small.scene.disc.x, 0.1) << c.axis;
    EXPECT_NEAR(a.disc.y, small.scene.disc.y, 0.1) << c.axis;
    EXPECT_NEAR(a.disc.radius, 120, 0.15) << c.axis;
    EXPECT_NEAR(a.disc.minor, 120 * std::cos(c.tilt), 0.15) << c.axis;
    EXPECT_NEAR(std::remainder(a.disc.axis - c.axis, std::numbers::pi), 0, 0.02) << c.axis;
    ASSERT_EQ(a.zones.size(), 3u);
    for (const ZoneReading& z : a.zones) {
      EXPECT_NEAR(z.reading, small.mirror.readings[z.zone - 1], 0.005)
          << "axis " << c.axis << ", zone " << z.zone;
    }
  }
}

TEST(Camera, TheLightRingingPastTheRimIsMeasured) {
  // Disc::shape: the light the rim holds past twice its edge's width, which fringes ringing
  // out past the rim put there and a blur, however wide, does not.
  struct Case {
    const char* name;
    void (*set)(Scene&);
    double low, high;  // pixels
  } cases[] = {
      {"sharp", [](Scene&) {}, -0.05, 0.05},
      {"blurred 3 px", [](Scene& s) { s.camera.blur = 3; }, -0.05, 0.05},
      {"fringes 30 %", [](Scene& s) { s.camera.rimFringes = 0.3; }, 0.1, 0.5},
  };
  for (const Case& c : cases) {
    Small small;
    c.set(small.scene);
    const Disc disc = findDisc(simulate(small.optics, small.scene, 0, true));
    EXPECT_GE(disc.shape, c.low) << c.name;
    EXPECT_LE(disc.shape, c.high) << c.name;
  }
}

TEST(Camera, TheDiscIsFoundInTheLightOfItsToneCurve) {
  // A blurred edge in sRGB: halfway in grey levels is not halfway in light.
  Small small;
  Raster reference = simulate(small.optics, small.scene, 0, true);
  Raster blurred = reference;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 3; x < reference.width - 3; ++x) {
      int sum = 0;
      for (int k = -3; k <= 3; ++k) sum += reference.row(y)[x + k];
      blurred.row(y)[x] = static_cast<std::uint8_t>(sum / 7);
    }
  }
  const Raster encoded = throughCamera(blurred, 1, srgbEncoded);
  const Disc linear = findDisc(blurred);
  const Disc srgb = findDisc(encoded, 0, ToneCurve{Tone::Srgb});
  EXPECT_NEAR(srgb.radius, linear.radius, 0.1);
  EXPECT_NEAR(srgb.x, linear.x, 0.1);
  const Disc misread = findDisc(encoded);
  EXPECT_GT(std::abs(misread.radius - linear.radius), 0.2);
}

TEST(Pictures, ReadWhenNeededTheyGiveTheAnalysisOfPicturesHeld) {
  for (const bool withReference : {true, false}) {
    Small small;
    std::vector<Raster> pictures;
    Raster reference;
    AnalysisRequest held =
        small.request(pictures, steps(-0.2, 2.3), withReference ? &reference : nullptr);
    AnalysisRequest read = held;
    std::vector<int> reads(pictures.size(), 0);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      read.pictures[i] = PictureInput(
          [&, i] {
            ++reads[i];
            return pictures[i];
          },
          held.pictures[i].position);
    }
    const Analysis a = analyse(held), b = analyse(read);
    EXPECT_EQ(b.disc.x, a.disc.x);
    EXPECT_EQ(b.disc.radius, a.disc.radius);
    ASSERT_EQ(b.zones.size(), a.zones.size());
    for (std::size_t z = 0; z < a.zones.size(); ++z) {
      EXPECT_EQ(b.zones[z].reading, a.zones[z].reading) << withReference;
      EXPECT_EQ(b.zones[z].uncertainty, a.zones[z].uncertainty) << withReference;
      EXPECT_EQ(b.zones[z].picturesUsed, a.zones[z].picturesUsed) << withReference;
    }
    // Once each with a reference; without, for the brightest, the full light and the sums.
    for (int n : reads) EXPECT_EQ(n, withReference ? 1 : 3) << withReference;
  }
}

TEST(Balances, AllDarkOrAllLightOnBothSidesCountForNothing) {
  Small small;
  std::vector<Raster> pictures;
  Raster reference;
  AnalysisRequest request = small.request(pictures, {-3, 0.24, 5}, &reference);
  small.scene.knifeLateral = -1;  // the knife withdrawn far to the left: all light
  pictures.push_back(simulate(small.optics, small.scene, 0.3));
  request.pictures.push_back({&pictures.back(), 0.3});
  small.scene.knifeLateral = 1;  // all dark
  pictures.push_back(simulate(small.optics, small.scene, 0.3));
  request.pictures.push_back({&pictures.back(), 0.3});
  Measurer m(small.mirror.zones, 100, Disc{161.3, 128.7, 120}, 320, 260, &reference, 0.5236);
  const auto before = m.measure(pictures[0]);  // far before every null: right lit, left dark
  EXPECT_TRUE(before[2].counts);
  EXPECT_FALSE(before[2].linear);
  EXPECT_GT(before[2].right, 0.97);
  EXPECT_LT(before[2].left, 0.03);
  const auto atNull = m.measure(pictures[1]);
  EXPECT_TRUE(atNull[0].linear);
  EXPECT_NEAR(atNull[0].right, atNull[0].left, 0.01);
  for (int i : {3, 4}) {
    for (const Balance& b : m.measure(pictures[i])) EXPECT_FALSE(b.counts) << i;
  }
}

// A picture of RGBA pixels greyed a strip of rows at a time into its whole grey is the
// grey of the whole: the mean of its first three samples, rounded, its alpha not counted.
TEST(Pictures, GreyedInStripsAsWhole) {
  struct Case {
    std::uint8_t r, g, b, a, grey;
  };
  const Case cases[] = {{0, 0, 0, 255, 0},      {255, 255, 255, 255, 255}, {1, 0, 0, 255, 0},
                        {1, 1, 0, 255, 1},      {2, 2, 1, 0, 2},           {255, 255, 254, 7, 255},
                        {10, 200, 30, 255, 80}, {0, 0, 2, 255, 1}};
  const int width = 2, height = 4;  // the cases' pixels in rows of two
  std::vector<std::uint8_t> rgba;
  for (const Case& c : cases) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
  std::vector<std::uint8_t> grey(std::size_t(width) * height, 99);
  for (const auto& [row, rows] : {std::pair{0, 3}, std::pair{3, 1}})
    greyInto(rgba.data() + std::size_t(row) * width * 4, std::size_t(width) * rows, 4,
             grey.data() + std::size_t(row) * width);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(grey[i], cases[i].grey) << i;
  EXPECT_EQ(toGrey(rgba.data(), width, height, 4).samples, grey);
}

TEST(Pictures, ColourTurnedAndEncodedPicturesKeepTheirSamples) {
  Small small;
  const Raster grey = simulate(small.optics, small.scene, 0.5);
  Raster colour(grey.width, grey.height, 3);
  for (std::size_t i = 0; i < grey.samples.size(); ++i) {
    for (int c = 0; c < 3; ++c) colour.samples[3 * i + c] = grey.samples[i];
  }
  EXPECT_EQ(toGrey(colour).samples, grey.samples);
  // EXIF orientations: 6 is turned a quarter clockwise for display; its inverse is 8.
  const Raster turned = images::orient(grey, 6);
  EXPECT_EQ(turned.width, grey.height);
  EXPECT_EQ(images::orient(turned, 8).samples, grey.samples);
  EXPECT_EQ(images::orient(images::orient(grey, 3), 3).samples, grey.samples);
  EXPECT_EQ(images::orient(images::orient(grey, 2), 4).samples, images::orient(grey, 3).samples);
  // The top-left pixel of orientation 6's stored picture is shown at the top right.
  EXPECT_EQ(turned.row(0)[turned.width - 1], grey.row(0)[0]);
  // PNG keeps every sample; JPEG at quality 85 is off by a level or so on average.
  EXPECT_EQ(images::decodeImage(images::encodePng(colour), "c.png").samples, colour.samples);
  // Asked for grey, a colour picture comes as its grey (here the channels are equal).
  const Raster asGrey = images::decodeImage(images::encodePng(colour), "c.png", true);
  EXPECT_EQ(asGrey.channels, 1);
  EXPECT_EQ(asGrey.samples, grey.samples);
  const Raster jpegGrey = images::decodeImage(images::encodeJpeg(colour, 95), "c.jpg", true);
  EXPECT_EQ(jpegGrey.channels, 1);
  EXPECT_EQ(jpegGrey.width, grey.width);
  const Raster jpeg = images::decodeImage(images::encodeJpeg(grey, 85), "g.jpg");
  ASSERT_EQ(jpeg.samples.size(), grey.samples.size());
  double sum = 0;
  for (std::size_t i = 0; i < grey.samples.size(); ++i) {
    sum += std::abs(double(jpeg.samples[i]) - grey.samples[i]);
  }
  EXPECT_LT(sum / grey.samples.size(), 1.5);
  EXPECT_THROW(images::decodeImage({'G', 'I', 'F', '8'}, "x.gif"), images::ImageError);
  EXPECT_THROW(images::decodeImage({0xff, 0xd8, 0xff, 0xe0, 0, 4}, "cut.jpg"), images::ImageError);
}

// A JPEG with an EXIF block whose orientation is `orientation`, spliced in after its start.
std::vector<std::uint8_t> withOrientation(std::vector<std::uint8_t> jpeg,
                                          std::uint8_t orientation) {
  const std::vector<std::uint8_t> tiff = {
      'E',         'x',  'i', 'f', 0, 0,         // the APP1 block's name
      'I',         'I',  42,  0,   8, 0, 0, 0,   // little-endian TIFF, the first IFD at 8
      1,           0,                            // one entry:
      0x12,        0x01, 3,   0,   1, 0, 0, 0,   // Orientation, SHORT, one value
      orientation, 0,    0,   0,   0, 0, 0, 0};  // its value; no next IFD
  std::vector<std::uint8_t> app1 = {0xff, 0xe1, 0, static_cast<std::uint8_t>(tiff.size() + 2)};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

TEST(Pictures, AJpegsExifOrientationTurnsItUpright) {
  // A picture 60 x 40, bright in its top-left corner, stored as a camera held on its side
  // stores it (orientation 6: shown turned a quarter clockwise).
  Raster stored(60, 40, 1);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) stored.row(y)[x] = x < 16 && y < 16 ? 250 : 10;
  }
  const std::vector<std::uint8_t> plain = images::encodeJpeg(stored, 95);
  const Raster upright = images::decodeImage(withOrientation(plain, 6), "turned.jpg");
  ASSERT_EQ(upright.width, 40);
  ASSERT_EQ(upright.height, 60);
  EXPECT_GT(upright.row(4)[35], 200);  // the bright corner is now at the top right
  EXPECT_LT(upright.row(4)[4], 60);
  const Raster same = images::decodeImage(withOrientation(plain, 1), "upright.jpg");
  EXPECT_EQ(same.width, 60);
  EXPECT_GT(same.row(4)[4], 200);
}

// Every EXIF orientation on a picture of 3 x 2 distinct pixels (no two orientations give
// the same picture): how the stored picture is shown, upright, row by row.
struct Orientation {
  int tag;
  int width, height;
  std::vector<std::uint8_t> upright;
};

const Orientation kOrientations[] = {
    // stored:  10 20 30
    //          40 50 60
    {1, 3, 2, {10, 20, 30, 40, 50, 60}},  // as stored
    {2, 3, 2, {30, 20, 10, 60, 50, 40}},  // mirrored left to right
    {3, 3, 2, {60, 50, 40, 30, 20, 10}},  // turned half a turn
    {4, 3, 2, {40, 50, 60, 10, 20, 30}},  // mirrored top to bottom
    {5, 2, 3, {10, 40, 20, 50, 30, 60}},  // mirrored about the top-left diagonal
    {6, 2, 3, {40, 10, 50, 20, 60, 30}},  // turned a quarter clockwise
    {7, 2, 3, {60, 30, 50, 20, 40, 10}},  // mirrored about the top-right diagonal
    {8, 2, 3, {30, 60, 20, 50, 10, 40}},  // turned a quarter anticlockwise
};

TEST(Pictures, EveryExifOrientationShowsTheStoredPictureUpright) {
  Raster stored(3, 2, 1);
  stored.samples = {10, 20, 30, 40, 50, 60};
  for (const Orientation& o : kOrientations) {
    const Raster upright = images::orient(stored, o.tag);
    EXPECT_EQ(upright.width, o.width) << "orientation " << o.tag;
    EXPECT_EQ(upright.height, o.height) << "orientation " << o.tag;
    EXPECT_EQ(upright.samples, o.upright) << "orientation " << o.tag;
    // Colour pictures move their pixels whole.
    Raster colour(3, 2, 3);
    for (std::size_t i = 0; i < stored.samples.size(); ++i) {
      for (std::size_t c = 0; c < 3; ++c)
        colour.samples[3 * i + c] = static_cast<std::uint8_t>(stored.samples[i] + c);
    }
    const Raster colourUpright = images::orient(colour, o.tag);
    ASSERT_EQ(colourUpright.samples.size(), 3 * o.upright.size());
    for (std::size_t i = 0; i < o.upright.size(); ++i) {
      for (std::size_t c = 0; c < 3; ++c)
        EXPECT_EQ(colourUpright.samples[3 * i + c], o.upright[i] + c) << "orientation " << o.tag;
    }
  }
}

// The same through a JPEG file with its EXIF block: blocks of 16 x 16 pixels for the
// pixels above, so that the compression keeps each block's level.
TEST(Pictures, AJpegOfEachExifOrientationIsDecodedUpright) {
  const int block = 16;
  const std::uint8_t levels[] = {10, 50, 90, 130, 170, 210};
  Raster stored(3 * block, 2 * block, 1);
  for (int y = 0; y < stored.height; ++y) {
    for (int x = 0; x < stored.width; ++x) stored.row(y)[x] = levels[(y / block) * 3 + x / block];
  }
  const std::vector<std::uint8_t> plain = images::encodeJpeg(stored, 95);
  for (const Orientation& o : kOrientations) {
    const Raster upright =
        images::decodeImage(withOrientation(plain, static_cast<std::uint8_t>(o.tag)), "o.jpg");
    ASSERT_EQ(upright.width, o.width * block) << "orientation " << o.tag;
    ASSERT_EQ(upright.height, o.height * block) << "orientation " << o.tag;
    for (int by = 0; by < o.height; ++by) {
      for (int bx = 0; bx < o.width; ++bx) {
        // The table's values 10..60 stand for the levels 10..210.
        const int expected =
            levels[o.upright[static_cast<std::size_t>(by * o.width + bx)] / 10 - 1];
        const int got = upright.row(by * block + block / 2)[bx * block + block / 2];
        EXPECT_NEAR(got, expected, 6) << "orientation " << o.tag << " block " << bx << "," << by;
      }
    }
  }
}

}  // namespace
}  // namespace cuchilla::analysis
