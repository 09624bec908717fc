// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mirror's disc in a picture: what the analysis finds, what it lays the mask over, and
// what the simulator draws. A camera tilted by t about an axis foreshortens the disc across
// that axis by cos t: an ellipse whose semi-axis along the tilt axis is the mirror's radius.

namespace cuchilla::analysis {

struct Disc {
  double x = 0, y = 0;  // centre, pixels from the picture's top-left corner
  double radius = 0;    // pixels: the semi-axis along the tilt axis (the mirror's radius)
  double minor = 0;     // the semi-axis across it; 0 (or radius) for a round disc
  double axis = 0;      // the tilt axis' direction, radians from +x towards +y (down)
  double edge = 0;      // found: the edge's width, pixels (from 3/4 to 1/4 of the light)
  // found: how far the edge's step of equal light lies from its half-light crossing, pixels
  // (the median over the rays; 0 for an edge blurred evenly either side)
  double shape = 0;

  double across() const { return minor > 0 ? minor : radius; }
  bool round() const { return across() == radius; }
  // From the picture's offset (dx, dy) from the centre to the mirror's, in pixels of the
  // radius: the direction across the axis stretched back; and the way back.
  void toMirror(double dx, double dy, double& mx, double& my) const;
  void toPicture(double mx, double my, double& dx, double& dy) const;
  // The distance from the centre to the edge in the picture, in the direction angle.
  double edgeAlong(double angle) const;
};

}  // namespace cuchilla::analysis
