// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three pictures behind the entry screens.
//
// - The title picture, a stylised mirror face with its zones, is drawn once with every
//   color it uses mapped to black and captured; it is first seen, in greys, behind the
//   readings.
// - The setup picture: a mirror blank seen at an angle (an elliptic face with a dark
//   checker, the rim below it with a light checker, a yellow line along the face).
// - The readings picture: the captured title picture put back in greys and brown.
//
// The setup and readings pictures work in the screen-oriented window x 0..640,
// y -50..430.
#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"

namespace cuchilla {

// Size of the captured title picture: a 301 x 301-pixel square from pixel (170, 50).
constexpr int kTitleImageSide = 301;

// Switches to graphics mode, draws the title picture in black, captures it into
// titleImage, sets lightCheckerTile and switches back to text mode. Waits for no key.
void drawTitleArtwork(TextConsole& console, GraphicsScreen& graphics, ImageBuffer& titleImage,
                      Tile& lightCheckerTile);

// Graphics mode (no switch when already in it), cleared, with the setup picture; the window
// above; text color 7.
void drawSetupArtwork(TextConsole& console, GraphicsScreen& graphics, const Tile& lightCheckerTile);

// On the cleared graphics screen: attributes 1 to 13 in greys and brown and the title
// picture put back where it was captured; the window above; text color 9.
void drawReadingsArtwork(TextConsole& console, GraphicsScreen& graphics,
                         const ImageBuffer& titleImage);

}  // namespace cuchilla
