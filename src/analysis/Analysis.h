// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The readings found in pictures of the knife-edge shadows: the disc found in them, a
// virtual Couder mask laid over it (two windows per zone along the horizontal diameter),
// the mean fraction of light each window passes in each picture, and for every zone the
// knife position at which its two windows balance, with its standard uncertainty. The
// definitions are in docs/photos.md.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/Optics.h"
#include "analysis/Raster.h"
#include "analysis/Simulator.h"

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
    DiscOutside,   // the disc does not lie in the picture (checkDisc)
  };
  AnalysisError(Kind kind, std::string what, int picture = -1, int zone = -1, double from = 0,
                double to = 0);
  Kind kind() const { return kind_; }
  int picture() const { return picture_; }  // 0-based index into the pictures
  int zone() const { return zone_; }        // 1-based
  double from() const { return from_; }     // knife positions that would help
  double to() const { return to_; }

 private:
  Kind kind_;
  int picture_, zone_;
  double from_, to_;
};

struct PictureInput {
  const Raster* raster = nullptr;  // grey or colour
  double position = 0;             // the knife's position
};

struct AnalysisRequest {
  Zones zones;
  double mirrorRadius = 0;                      // the disc's edge, in the zones' unit
  std::vector<PictureInput> pictures;           // with the knife in
  const Raster* reference = nullptr;            // optional: the knife withdrawn
  std::optional<Disc> disc;                     // optional: else found in the pictures
  double windowHalfAngle = 0.5235987755982988;  // each window spans +-30 degrees
};

// One zone's two windows in one picture.
struct Balance {
  double left = 0, right = 0;   // mean fraction of light passed
  double uncertainty = 0;       // standard uncertainty of right - left
  std::vector<double> sectors;  // right - left of each sector pair (NaN where one is empty)
  bool counts = false;          // not all dark or all light on both sides
  bool linear = false;          // neither side all dark nor all light
};

struct ZoneReading {
  int zone = 0;  // 1-based
  double reading = 0, uncertainty = 0;
  std::vector<int> picturesUsed;  // indices into the request's pictures
};

struct Analysis {
  Disc disc;
  std::vector<std::vector<Balance>> balances;  // [picture][zone]
  std::vector<ZoneReading> zones;
};

// The disc in a picture: its edge found along rays from a first estimate and a circle
// fitted through the edge points. Throws AnalysisError(NoDisc).
Disc findDisc(const Raster& grey, int pictureIndex = 0);

// The windows of every zone and the pixels they weigh, for one disc and picture size: built
// once, then used for every picture.
class WindowMap;

// Refuses (AnalysisError(DiscOutside)) a disc that does not lie in a picture of that size:
// its centre in the picture, its radius from 1 pixel to the picture's diagonal, the zones'
// edges within twice the mirror's radius. Not a number is refused as well.
void checkDisc(const Disc& disc, int width, int height, const Zones& zones, double mirrorRadius);

// The whole analysis (AnalysisError when it cannot be done).
Analysis analyse(const AnalysisRequest& request);

// One picture's balances on a map built for its disc (what the live view needs). Without a
// reference, fractions are the light above the dark ground over fullLight.
class Measurer {
 public:
  Measurer(const Zones& zones, double mirrorRadius, const Disc& disc, int width, int height,
           const Raster* referenceGrey, double windowHalfAngle, double fullLight = 1);
  ~Measurer();
  Measurer(const Measurer&) = delete;
  Measurer& operator=(const Measurer&) = delete;
  std::vector<Balance> measure(const Raster& grey) const;

 private:
  std::unique_ptr<WindowMap> map_;
};

}  // namespace cuchilla::analysis
