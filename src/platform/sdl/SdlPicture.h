// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's picture: the SDL window, its renderer and texture, the scaling of the
// emulated screen into the window and the blinking line-input cursor.
//
// Each frame (640 x 400 in text mode, 640 x 480 in graphics mode) is shown in a 4:3
// rectangle, letterboxed on black: 640s x 480s for the largest whole s that fits the
// window, never less than 1 (the window cannot be made smaller than 640 x 480; should a
// window manager still make it so, the picture is cut rather than blurred).
//
// The frame is converted to 32-bit RGB (the window's own format) and stretched to the
// picture's height here, row by row, into a streaming texture 640 pixels wide; the
// renderer then only widens it by the whole factor s, pixel by pixel. In graphics mode
// each row is repeated s times. Text mode is stretched by 1.2s, no whole number of window
// rows per screen row: each window row is the screen row it falls on, and where a window
// row straddles two screen rows it is their blend, weighted as the rows of the frame
// enlarged by whole factors and then brought to size linearly would be. So every screen
// row gets the same height and edges stay sharp.
//
// The cursor is drawn into the converted picture, never into the frame. Its blink draws
// again only the window rows its cell falls on, and with the renderer that draws in memory
// (the window's own picture kept between presents) copies only the cell to the window.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cuchilla {

class Framebuffer;

// The 4:3 rectangle of 640s x 480s, s the largest whole scale (at least 1) that fits an
// output of the size given, centred.
SDL_Rect pictureRect(int outputWidth, int outputHeight);

// How window row y of a picture `height` rows tall is made from a frame of `rows` rows:
// screen row `first` blended with screen row `second` by weight/256 of the latter.
struct RowBlend {
  int first = 0, second = 0;
  int weight = 0;  // 0..255
  bool operator==(const RowBlend&) const = default;
};
std::vector<RowBlend> rowBlends(int rows, int height);

class SdlPicture {
 public:
  SdlPicture() = default;
  ~SdlPicture();
  SdlPicture(const SdlPicture&) = delete;
  SdlPicture& operator=(const SdlPicture&) = delete;

  // Makes the window for scale (640 x 480 times it, or the desktop in full screen) with
  // everything it needs (no memory is asked for afterwards unless the window changes
  // size), and shows it; the first thing drawn in it is the
  // program's first frame. False, everything released and failure naming the step that
  // failed and SDL's reason, when any step fails.
  bool open(int scale, bool fullscreen, std::string& failure);

  // Shows the frame at once and keeps the reference, to show it again when the window is
  // exposed or resized and to blink the cursor over it; now in ms (SDL_GetTicks64).
  void present(const Framebuffer& frame, Uint64 now);
  // Does the timed work: a redraw the window asked for, the cursor's blink.
  void service(Uint64 now);
  // Ms of the next timed work, UINT64_MAX when there is none.
  Uint64 nextWake(Uint64 now) const;

  // The window was exposed, resized or its render targets lost: it is drawn again.
  void needRedraw() { redraw_ = true; }
  // A key was taken: the cursor stays visible while keys are typed.
  void keyTaken(Uint64 now) { blinkStart_ = now; }
  void toggleFullscreen();

 private:
  void release();
  SDL_Rect dest() const;
  bool makeTexture(int height);
  bool cursorOn(Uint64 now) const;
  SDL_Rect cursorRect() const;
  void paintCursor(std::vector<std::uint32_t>& picture, bool on) const;
  void stretchRows(int from, int to);
  void show(const SDL_Rect& dest, int from, int to);
  void blink(Uint64 now);
  void render(Uint64 now);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the picture's rows, 640 wide
  bool drawsInMemory_ = false;      // the renderer is SDL's software one
  int textureHeight_ = 0;
  // How the texture's rows are made from a frame in text and in graphics mode.
  std::vector<RowBlend> textBlends_, graphicsBlends_;
  const std::vector<RowBlend>& blendsFor(int frameRows) const {
    return frameRows == 480 ? graphicsBlends_ : textBlends_;
  }
  std::vector<std::uint32_t> rows_;  // the stretched rows, as in the texture

  const Framebuffer* frame_ = nullptr;
  std::vector<std::uint32_t> rgb_;    // the picture being drawn: the frame and the cursor
  std::vector<std::uint32_t> shown_;  // the picture last drawn
  SDL_Rect shownRect_{};
  bool redraw_ = false;

  bool cursorWasVisible_ = false;
  bool cursorShown_ = false;  // in the picture last drawn
  Uint64 blinkStart_ = 0;     // ms: the cursor is shown from here for a blink, then hidden
};

}  // namespace cuchilla
