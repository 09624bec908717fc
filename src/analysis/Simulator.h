// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Foucaultgrams on the model of Optics: a source of width s and the knife's edge at lateral
// position e (the knife covers the side x < e, seen from behind it, its edge turned by
// knifeAngle); a pupil point at (r, phi) passes the share f of the source's image, displaced
// by rho(r, P) along phi, that the knife leaves free (for a slit f = clamp(0.5 + (rho(r, P)
// cos phi - e) / s, 0, 1)). The light is background + brightness x illumination(x, y) x f,
// and a camera (Camera: every effect a phone at a test stand adds) turns it into 8 bits.
// The definitions are in docs/photos.md.
#include <cstdint>

#include "analysis/Disc.h"
#include "analysis/Optics.h"
#include "analysis/Raster.h"

namespace cuchilla::analysis {

// The source's shape: a slit of width s; a round pinhole of diameter s, evenly bright; an
// LED, bright in its middle (a Gaussian of standard deviation s / 4).
enum class SourceShape { Slit, Pinhole, Led };

// How the camera turns linear light (0 to 1, 1 at its white) into grey levels.
enum class Tone {
  Linear,  // as it is
  Srgb,    // the sRGB curve
  Gamma,   // x^(1 / gamma)
  SCurve,  // the sRGB curve, then a phone's contrast: a logistic of slope `contrast`
};

// Everything the camera, the mirror's surroundings and the stand add. The defaults add
// nothing: the picture is the model's, linear, rounded to 8 bits.
struct Camera {
  Tone tone = Tone::Linear;
  double gamma = 2.2;   // for Tone::Gamma
  double contrast = 6;  // for Tone::SCurve
  double gain = 1;      // this picture's exposure (an automatic exposure varies it)
  double white = 255;   // the linear light that reaches white: more clips at 255
  double blur = 0;      // the Gaussian blur's standard deviation, pixels
  double vignette = 0;  // the light's loss at the picture's corners (cos^4-like, quadratic)
  double hotSpot = 0;   // the illumination's relative excess at the hot spot
  double hotSpotX = 0.3, hotSpotY = -0.2;  // its place, in disc radii from the disc's centre
  double hotSpotWidth = 0.3;               // its standard deviation, in disc radii
  int dust = 0;                            // specks on the mirror (1 to 4 pixels, darkening)
  std::uint32_t dustSeed = 7;              // where they lie: the same in every picture
  double ghost = 0;                        // a ghost reflection: that share of the light...
  double ghostX = 0.12, ghostY = 0.08;     // ...displaced by this much, in disc radii
  double rimGlow = 0;          // light scattered at the rim, not following the knife: its peak,
  double rimGlowWidth = 3;     // as a share of brightness, and its width in pixels
  double rimFringes = 0;       // diffraction fringes at the rim: their depth (share of the light)
  double rimFringePeriod = 3;  // their period in pixels (they fade over three periods)
  double tilt = 0;             // the camera's tilt, radians: the disc an ellipse
  double tiltAxis = 0;         // the axis it is tilted about, radians from +x towards +y
  double distance = 0;         // the camera's distance from the mirror in disc radii (0: afar)
  double tint[3] = {1, 1, 1};  // the channels' gains; other than 1 1 1, an RGB picture

  bool colour() const { return tint[0] != 1 || tint[1] != 1 || tint[2] != 1; }
};

struct Scene {
  int width = 1000, height = 1000;
  Disc disc{500, 500, 400};   // the disc's centre and its radius (along the tilt axis)
  double mirrorRadius = 100;  // the mirror's radius in the test's unit (the disc's edge)
  double sourceWidth = 0.2;   // s, in the test's unit
  SourceShape sourceShape = SourceShape::Slit;
  double knifeLateral = 0;   // e, in the test's unit
  double knifeAngle = 0;     // the knife's edge turned from the vertical, radians
  double background = 16;    // grey level of the dark ground
  double brightness = 200;   // grey level added by the fully lit mirror
  double gradient = 0;       // the lighting's relative change from one side to the other
  double gradientAngle = 0;  // its direction, radians from +x towards +y (down)
  double noise = 0;          // the noise's standard deviation, grey levels of linear light
  std::uint32_t seed = 1;
  Camera camera;
};

// The picture at knife position P; `knifeWithdrawn` draws the fully lit disc (f = 1).
Raster simulate(const Optics& optics, const Scene& scene, double position,
                bool knifeWithdrawn = false);

// The camera's tone curve at linear light x (clipped to 0..1), 0 to 1.
double toneCurve(const Camera& camera, double x);

}  // namespace cuchilla::analysis
