// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The readings found in pictures of the knife-edge shadows: the disc found in them, a
// virtual Couder mask laid over it (two windows per zone along the horizontal diameter),
// the mean fraction of light each window passes in each picture, and for every zone the
// knife position at which its two windows balance, with its standard uncertainty. The
// definitions are in docs/photos.md.
#include <array>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/Disc.h"
#include "analysis/Optics.h"
#include "analysis/Raster.h"
#include "analysis/Simulator.h"
#include "analysis/StrayLight.h"

namespace cuchilla::analysis {

// Why the pictures cannot be analysed, with what a message needs to say so.
class AnalysisError : public std::runtime_error {
 public:
  enum class Kind {
    SizesDiffer,   // picture `picture` is not the size of the first
    NoDisc,        // no disc found in picture `picture`
    NoPictures,    // fewer than two pictures with a knife position
    AllBefore,     // zone `zone`: every picture is before its null
    AllPast,       // zone `zone`: every picture is past its null
    TooFewUsable,  // zone `zone`: fewer than two usable pictures about its null
    CutByFrame,    // zone `zone`: `share` of its windows' radii outside the picture
    OverExposed,   // zone `zone`: `share` of its windows' radii white in the reference
    DiscOutside,   // the disc does not lie in the picture (checkDisc)
  };
  AnalysisError(Kind kind, std::string what, int picture = -1, int zone = -1, double from = 0,
                double to = 0, double share = 0);
  Kind kind() const { return kind_; }
  int picture() const { return picture_; }  // 0-based index into the pictures
  int zone() const { return zone_; }        // 1-based
  double from() const { return from_; }     // knife positions that would help
  double to() const { return to_; }         // AllBefore, AllPast: from = to, the last position
  double share() const { return share_; }

 private:
  Kind kind_;
  int picture_, zone_;
  double from_, to_, share_;
};

// A grey level at or above this is taken as clipped: the light there is not known.
constexpr int kWhite = 253;

// How the pictures' grey levels follow the light (the simulator's camera curves): linear
// (the light itself, as the simulator draws it by default and linear pictures come), sRGB
// (a JPEG's colour space), a power law of exponent `gamma`, or sRGB with a phone's
// contrast of slope `contrast`.
struct ToneCurve {
  Tone tone = Tone::Linear;
  double gamma = 2.2;
  double contrast = 6;
};

// The light of each of the 256 grey levels, on the scale of the levels (0 to 255).
using LightTable = std::array<float, 256>;
LightTable lightTable(const ToneCurve& tone);

// The grey levels of a sample of a picture's window pairs, in couples of neighbours (the
// same pairs, in the same order, in every picture of a series): each right pixel's, the
// four about its mirror image's (a share fx of the way along the row, fy down) and the
// histogram of its dark ground: what the tone curve is found from.
struct ToneSample {
  std::vector<std::uint8_t> right, left;  // left: four a pair
  std::vector<float> fx, fy;
  std::array<std::uint32_t, 256> ground{};
};

// Each window spans this angle either side of the horizontal diameter.
inline constexpr double kWindowHalfAngle = std::numbers::pi / 6;

struct PictureInput {
  const Raster* raster = nullptr;  // grey or colour
  double position = 0;             // the knife's position
  std::function<Raster()> load;    // without a raster: reads the picture when it is needed

  PictureInput() = default;
  PictureInput(const Raster* picture, double at) : raster(picture), position(at) {}
  PictureInput(std::function<Raster()> reader, double at) : position(at), load(std::move(reader)) {}
};

struct AnalysisRequest {
  Zones zones;
  double mirrorRadius = 0;             // the disc's edge, in the zones' unit
  std::vector<PictureInput> pictures;  // with the knife in
  const Raster* reference = nullptr;   // optional: the knife withdrawn
  std::optional<Disc> disc;            // optional: else found in the pictures
  double windowHalfAngle = kWindowHalfAngle;
  ToneCurve tone;  // the pictures' tone curve (with findTone, the first guess)
  // Optional: how the tone curve is found from a sample of the pictures' window pairs,
  // for a camera whose curve is not known (estimateTone, analysis/ToneEstimate.h: given
  // by its caller, so that a program that never asks for it does not carry it).
  using ToneFinder = bool (*)(const std::vector<ToneSample>& pictures, const ToneSample* reference,
                              ToneCurve& found, double& misfit);
  ToneFinder findTone = nullptr;
  // Optional: the target surface (the test's conic and source). With it a zone whose
  // windows miss some of its radii (where the frame cuts them) is read over those it has,
  // made up for by how the target's reading over the whole zone differs from its reading
  // over those.
  const Optics* target = nullptr;
  // The standard uncertainty of each knife position as typed (0: taken as exact), added to
  // every reading's.
  double positionUncertainty = 0;
  // The pictures kept in the fits whatever their checks find (indices into `pictures`),
  // or every picture (keepAll): a picture of another size is left out all the same.
  std::vector<int> kept;
  bool keepAll = false;
};

// What the checks of one picture found: each picture is checked against the others (its
// dark ground, its exposure, its disc's edge, its balances against the lines fitted
// without it), and one that does not fit is left out of the fits unless it is kept. A
// picture beyond the ones a zone is read from, off that zone's line where its contrast
// bends, is left out of that zone alone and not flagged (ZoneReading::picturesUsed).
struct PictureCheck {
  enum class Flag {
    None,
    OtherSize,     // `value` x `typical`: its width and height differ from the others'
    NoDisc,        // its dark ground `value` against the others' `typical`: the disc not there
    DiscMoved,     // its light `value` pixels past the pictures' disc (of radius `typical`)
    Noisy,         // its dark ground's scatter `value` grey levels, the others' `typical`
    UnderExposed,  // its light `value` times the others' (`typical` 1)
    OverExposed,   // the same, above
    Blurred,       // its disc's edge `value` pixels wide where its rim is lit, the others'
                   // `typical`
    OffLine,       // its contrast in zone `zone` `value` times its allowance off the line
                   // through the other pictures the zone is read from
  };
  Flag flag = Flag::None;
  bool used = true;  // in the fits: not flagged, or kept
  double value = 0, typical = 0;
  int zone = 0;  // OffLine: 1-based
};

// One zone's two windows in one picture.
struct Balance {
  double left = 0, right = 0;      // mean fraction of light passed
  double uncertainty = 0;          // standard uncertainty of right - left
  double contrast = 0;             // (right - left) / (right + left): free of the gain
  double contrastUncertainty = 0;  // its standard uncertainty
  std::vector<double> sectors;     // the contrast of each sector pair (NaN where empty)
  bool counts = false;             // not all dark or all light on both sides
  bool linear = false;             // neither side all dark nor all light
};

struct ZoneReading {
  int zone = 0;  // 1-based
  double reading = 0, uncertainty = 0;
  std::vector<int> picturesUsed;  // indices into the request's pictures
  // With the target known: how much of the reading makes up for the pictures' blur (the
  // rim's and the knife shadow's), the zones' unit; 0 where the pictures are sharp.
  double blurCorrection = 0;
};

// A ring of a zone's windows, a pixel wide: its radius on the mirror (the zones' unit), its
// whole weight (each pixel's share of the ring times cos phi) and the weight seen (the
// whole where any of its pairs is kept, else 0).
struct RingWeight {
  double radius = 0, full = 0, seen = 0;
};

// What the windows' map found about the pictures, for the messages.
struct WindowNotes {
  double referenceWhite = 0;    // the share of the disc at white in the reference
  std::vector<double> outside;  // per zone: the share of its windows outside the picture
  std::vector<double> lost;     // per zone: the share of its weight at radii with no pair
  std::vector<std::vector<RingWeight>> rings;  // per zone
};

struct Analysis {
  Disc disc;
  WindowNotes notes;
  std::vector<std::vector<Balance>> balances;  // [picture][zone]
  std::vector<ZoneReading> zones;              // the zones read
  std::vector<AnalysisError> refused;          // the zones not read, each with its reason
  std::vector<PictureCheck> pictures;          // per picture: what its checks found
  ToneCurve tone;                              // the tone curve the light was made linear by
  bool toneEstimated = false;                  // found from the pictures
  double toneMisfit = 0;  // then: the pairs' sums' relative departure from flat under it
  Ghost ghost;            // a ghost reflection found in the reference and taken out
};

// The disc in a picture: its edge found along rays from a first estimate and a circle
// fitted through the edge points. Throws AnalysisError(NoDisc).
Disc findDisc(const Raster& grey, int pictureIndex = 0, const ToneCurve& tone = {});

// The windows of every zone and the pixels they weigh, for one disc and picture size: built
// once, then used for every picture.
class WindowMap;

// The analysis' stages, in the order analyse() runs them; the live view calls them too.

// The disc: as given, else found in the reference, else in the brightest picture (the one
// that shows the most of its edge). Throws AnalysisError(NoDisc).
Disc discOf(const std::vector<const Raster*>& greyPictures, const Raster* referenceGrey,
            const std::optional<Disc>& given, const ToneCurve& tone = {});

// The disc's full light without a reference: the level 1 % of its pixels (within 0.95
// radii) pass in the pictures together, above their dark ground (the median of the ring
// from 1.08 to 1.3 radii), every other pixel of every other row. Throws
// AnalysisError(NoDisc) when no pixel is inside the disc.
double fullLightOf(const std::vector<const Raster*>& greyPictures, const Disc& disc,
                   const ToneCurve& tone = {});
// The same, gathered one picture at a time.
class FullLight {
 public:
  explicit FullLight(const Disc& disc) : disc_(disc) {}
  void add(const Raster& grey);
  double level(const ToneCurve& tone = {}) const;

 private:
  Disc disc_;
  std::array<std::size_t, 256> inside_{}, outside_{};
};

// A point of a zone's straight line: the knife's position, the windows' difference there
// and that difference's standard uncertainty.
struct FitPoint {
  double position = 0, difference = 0, sigma = 0;
};

// The straight line through the points by least squares and where it crosses zero, with
// the standard uncertainty of that crossing: from the points' own noise or their scatter
// about the line, whichever is the larger, for the crossing's distance from the points'
// mean position. False when no line can be fitted or it does not cross.
bool fitNull(const std::vector<FitPoint>& points, double& null, double& uncertainty);

// Zone `zone`'s (0-based) null from the balances of every picture ([picture][zone]) at the
// knife positions. Throws AnalysisError (AllBefore, AllPast, TooFewUsable) naming the
// positions that would help.
ZoneReading nullOf(std::size_t zone, const std::vector<std::vector<Balance>>& balances,
                   const std::vector<double>& positions);

// Refuses (AnalysisError(DiscOutside)) a disc that does not lie in a picture of that size:
// its centre in the picture, its radius from 1 pixel to the picture's diagonal, the zones'
// edges within twice the mirror's radius. Not a number is refused as well.
void checkDisc(const Disc& disc, int width, int height, const Zones& zones, double mirrorRadius);

// The whole analysis (AnalysisError when it cannot be done at all; a zone that cannot be
// read is among `refused`, the others are read). Pictures given by `load` are read when
// needed and reduced to their windows' sums (without a reference, up to three times: for
// the brightest, the full light and the sums), so that no more than two are held at once.
Analysis analyse(const AnalysisRequest& request);

// One picture's balances on a map built for its disc (what the live view needs). Without a
// reference, fractions are the light above the dark ground over fullLight. A window's
// pixel counts only with its mirror image across the disc's vertical diameter: both in the
// picture, neither clipped in the reference.
class Measurer {
 public:
  Measurer(const Zones& zones, double mirrorRadius, const Disc& disc, int width, int height,
           const Raster* referenceGrey, double windowHalfAngle, double fullLight = 1,
           const ToneCurve& tone = {}, const Ghost& ghost = {});
  ~Measurer();
  Measurer(const Measurer&) = delete;
  Measurer& operator=(const Measurer&) = delete;
  std::vector<Balance> measure(const Raster& grey) const;
  const WindowNotes& notes() const;
  // The picture's dark ground (the mean light of the ring from 1.08 to 1.3 disc radii),
  // and the standard deviation of its light there (`spread`).
  double ground(const Raster& grey, double* spread = nullptr) const;
  // A sample of the picture's window pairs' grey levels (up to about 40000 pairs), and the
  // reference's (null without one), for finding the tone curve.
  ToneSample sample(const Raster& grey) const;
  const ToneSample* referenceSample() const;

 private:
  std::unique_ptr<WindowMap> map_;
};

}  // namespace cuchilla::analysis
