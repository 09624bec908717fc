#pragma once
// The window's picture: the SDL window, its renderer and textures, the scaling of the
// emulated screen into the window and the blinking line-input cursor.
//
// Each frame (640 x 400 in text mode, 640 x 480 in graphics mode) is converted to RGB into
// a streaming texture and drawn into a 4:3 rectangle, letterboxed on black: 640s x 480s
// for the largest whole s that fits the window, never less than 1 (the window cannot be
// made smaller than 640 x 480, and should a window manager still make it so, the picture
// is cut rather than blurred). Text mode is so stretched vertically by 1.2s, which is no
// whole number of window rows per screen row: the texture is first enlarged by whole
// factors, pixel by pixel, into a render target, and that is brought to its size with
// linear filtering, so that every screen row gets the same height and edges stay sharp.
// The cursor is drawn into the converted picture, never into the frame.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cuchilla {

class Framebuffer;

// The 4:3 rectangle of 640s x 480s, s the largest whole scale (at least 1) that fits an
// output of the size given, centred.
SDL_Rect pictureRect(int outputWidth, int outputHeight);

class SdlPicture {
 public:
  SdlPicture() = default;
  ~SdlPicture();
  SdlPicture(const SdlPicture&) = delete;
  SdlPicture& operator=(const SdlPicture&) = delete;

  // Makes the window for scale (640 x 480 times it, or the desktop in full screen) with
  // everything its first frame needs, and shows it black. False, everything released and
  // failure naming the step that failed and SDL's reason, when any step fails.
  bool open(int scale, bool fullscreen, std::string& failure);

  // Shows the frame at once and keeps the reference, to show it again when the window is
  // exposed or resized and to blink the cursor over it; now in ms (SDL_GetTicks64).
  void present(const Framebuffer& frame, Uint64 now);
  // Does the timed work: a redraw the window asked for, the cursor's blink.
  void service(Uint64 now);
  // Ms of the next change of the blinking cursor, UINT64_MAX when it does not blink.
  Uint64 nextWake(Uint64 now) const;

  // The window was exposed, resized or its render targets lost: it is drawn again.
  void needRedraw() { redraw_ = true; }
  // A key was taken: the cursor stays visible while keys are typed.
  void keyTaken(Uint64 now) { blinkStart_ = now; }
  void toggleFullscreen();

 private:
  void release();
  bool cursorOn(Uint64 now) const;
  SDL_Rect cursorRect() const;
  void paintCursor(std::vector<std::uint8_t>& picture, bool on) const;
  void blink(Uint64 now);
  void render(Uint64 now);
  bool makeEnlarged(const SDL_Rect& dest, int height);
  void drawPicture(const SDL_Rect& dest);
  void clear();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool renderTargets_ = false;     // the renderer can draw into textures
  SDL_Texture* screen_ = nullptr;  // the converted frame, in its top rows
  int screenHeight_ = 0;           // the rows of screen_ in use
  SDL_Texture* enlarged_ = nullptr;  // the frame enlarged by whole factors
  int enlargedWidth_ = 0, enlargedHeight_ = 0;

  const Framebuffer* frame_ = nullptr;
  std::vector<std::uint8_t> rgb_;    // the picture being drawn: the frame and the cursor
  std::vector<std::uint8_t> shown_;  // the picture last drawn
  SDL_Rect shownRect_{};
  bool redraw_ = false;

  bool cursorWasVisible_ = false;
  bool cursorShown_ = false;  // in the picture last drawn
  Uint64 blinkStart_ = 0;     // ms: the cursor is shown from here for a blink, then hidden
};

}  // namespace cuchilla
