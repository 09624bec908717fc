// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/SdlPicture.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "platform/Framebuffer.h"

namespace cuchilla {

namespace {

constexpr int kPictureWidth = 640;  // the 4:3 picture both modes are shown as
constexpr int kPictureHeight = 480;
constexpr int kTextRows = 400;    // the frame's pixel rows in text mode
constexpr Uint64 kBlinkMs = 250;  // the cursor is shown, then hidden, this long each
constexpr int kCursorRows = 2;    // the bottom pixel rows of the cell
constexpr Uint64 kNever = std::numeric_limits<Uint64>::max();
// The window's own format, without alpha: SDL widens the texture without conversion or
// blending.
constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_RGB888;

std::uint32_t xrgb(const Rgb6& color) {
  return static_cast<std::uint32_t>(expandComponent(color.r)) << 16 |
         static_cast<std::uint32_t>(expandComponent(color.g)) << 8 | expandComponent(color.b);
}

// The frame's pixels in kPixelFormat, row after row.
void toXrgb(const Framebuffer& frame, std::uint32_t* out) {
  std::uint32_t colors[16];
  for (int i = 0; i < 16; ++i) colors[i] = xrgb(frame.palette[i]);
  for (const std::uint8_t attribute : frame.pixels()) *out++ = colors[attribute & 15];
}

// a blended with b by weight/256 of b, each component.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
  const std::uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8;
  return (redBlue & 0xFF00FF) | (green & 0x00FF00);
}

// The renderer the window is drawn with: the one that draws in memory (see SdlDevice.cpp),
// unless SDL_RENDER_DRIVER names another. On X11 it is the only one tried: should it fail
// (memory), SDL's next choice, OpenGL, may end the process through an X error rather than
// return; so the failure is reported, and a smaller window tried. Elsewhere (Wayland, which
// takes no picture drawn in memory) any renderer SDL finds.
int rendererIndex() {
  const char* named = SDL_getenv("SDL_RENDER_DRIVER");
  const char* video = SDL_GetCurrentVideoDriver();
  if ((named != nullptr && *named != '\0') || video == nullptr ||
      std::string_view(video) != "x11") {
    return -1;
  }
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "software") {
      return i;
    }
  }
  return -1;
}

}  // namespace

SDL_Rect pictureRect(int outputWidth, int outputHeight) {
  const int scale =
      std::max(1, std::min(outputWidth / kPictureWidth, outputHeight / kPictureHeight));
  const int width = kPictureWidth * scale, height = kPictureHeight * scale;
  return SDL_Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

std::vector<RowBlend> rowBlends(int rows, int height) {
  std::vector<RowBlend> blends(static_cast<std::size_t>(height));
  if (height % rows == 0) {
    for (int y = 0; y < height; ++y) blends[y].first = blends[y].second = y / (height / rows);
    return blends;
  }
  // The frame enlarged by the whole factor `factor` has `enlarged` rows; window row y
  // samples it linearly at (y + 1/2) * enlarged / height - 1/2, here in units of
  // 1 / (2 height).
  const long long factor = (height + rows - 1) / rows, enlarged = rows * factor;
  for (int y = 0; y < height; ++y) {
    const long long at = std::max(0LL, (2LL * y + 1) * enlarged - height);
    const long long row = std::min(at / (2LL * height), enlarged - 1);
    const long long next = std::min(row + 1, enlarged - 1);
    const long long weight = ((at % (2LL * height)) * 256 + height) / (2LL * height);
    RowBlend& b = blends[y];
    b.first = static_cast<int>(row / factor);
    b.second = static_cast<int>(next / factor);
    if (b.first == b.second || weight == 0) {
      b.second = b.first;
    } else if (weight >= 256) {
      b.first = b.second;
    } else {
      b.weight = static_cast<int>(weight);
    }
  }
  return blends;
}

SdlPicture::~SdlPicture() {
  release();
}

void SdlPicture::release() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  textureHeight_ = 0;
}

bool SdlPicture::open(int scale, bool fullscreen, std::string& failure) {
  const auto fail = [&](const char* step) {
    failure = std::string(step) + ": " + SDL_GetError();
    release();
    return false;
  };
  // Made hidden, shown once all of it exists: a scale that fails shows nothing.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("cuchilla", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kPictureWidth * scale, kPictureHeight * scale, flags);
  if (window_ == nullptr) return fail("no se puede crear la ventana");
  SDL_SetWindowMinimumSize(window_, kPictureWidth, kPictureHeight);
  renderer_ = SDL_CreateRenderer(window_, rendererIndex(), 0);
  if (renderer_ == nullptr) return fail("no se puede crear el renderizador de la ventana");
  SDL_RendererInfo info{};
  drawsInMemory_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name != nullptr &&
                   std::string_view(info.name) == "software";
  try {
    rgb_.reserve(static_cast<std::size_t>(kScreenWidth) * kPictureHeight);
    shown_.reserve(static_cast<std::size_t>(kScreenWidth) * kPictureHeight);
  } catch (const std::bad_alloc&) {
    SDL_OutOfMemory();
    return fail("no se puede crear la imagen de la ventana");
  }
  const SDL_Rect area = dest();
  if (area.w <= 0) return fail("no se puede medir la ventana");
  if (!makeTexture(area.h)) return fail("no se puede crear la textura de la ventana");
  // In full screen the desktop's size may only be known now; the first frame then makes
  // the texture for it.
  SDL_ShowWindow(window_);
  return true;
}

SDL_Rect SdlPicture::dest() const {
  int outputWidth = 0, outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return SDL_Rect{};
  return pictureRect(outputWidth, outputHeight);
}

// The texture for a picture of height rows, unless it is there; false when it cannot be
// made (the one before, if any, stays).
bool SdlPicture::makeTexture(int height) {
  if (texture_ != nullptr && textureHeight_ == height) return true;
  SDL_Texture* made =
      SDL_CreateTexture(renderer_, kPixelFormat, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, height);
  if (made == nullptr) return false;
  try {
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(kScreenWidth) * height);
    std::vector<RowBlend> text = rowBlends(kTextRows, height);
    std::vector<RowBlend> graphics = rowBlends(kPictureHeight, height);
    rows_.swap(rows);
    textBlends_.swap(text);
    graphicsBlends_.swap(graphics);
  } catch (const std::bad_alloc&) {
    SDL_DestroyTexture(made);
    SDL_OutOfMemory();
    return false;
  }
  SDL_SetTextureScaleMode(made, SDL_ScaleModeNearest);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = made;
  textureHeight_ = height;
  return true;
}

bool SdlPicture::cursorOn(Uint64 now) const {
  return frame_ != nullptr && frame_->cursor.visible && ((now - blinkStart_) / kBlinkMs) % 2 == 0;
}

Uint64 SdlPicture::nextWake(Uint64 now) const {
  if (redraw_) return now;
  if (frame_ == nullptr || !frame_->cursor.visible) return kNever;
  return blinkStart_ + ((now - blinkStart_) / kBlinkMs + 1) * kBlinkMs;
}

// The pixels the cursor covers: the bottom rows of its cell; empty when it is off the
// screen.
SDL_Rect SdlPicture::cursorRect() const {
  const Framebuffer::Cursor& cursor = frame_->cursor;
  if (cursor.row < 1 || cursor.row > frame_->rows() || cursor.column < 1 ||
      cursor.column > kColumns) {
    return SDL_Rect{0, 0, 0, 0};
  }
  return SDL_Rect{(cursor.column - 1) * kCellWidth, cursor.row * kCellHeight - kCursorRows,
                  kCellWidth, kCursorRows};
}

// Paints the cursor into a converted picture of the frame, or the frame's own pixels back
// where it stood.
void SdlPicture::paintCursor(std::vector<std::uint32_t>& picture, bool on) const {
  const SDL_Rect area = cursorRect();
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      picture[static_cast<std::size_t>(y) * kScreenWidth + x] =
          xrgb(frame_->palette[on ? frame_->cursor.attribute & 15 : frame_->pixel(x, y)]);
    }
  }
}

// Stretches window rows from..to-1 of the picture last drawn (shown_) into rows_ and the
// texture.
void SdlPicture::stretchRows(int from, int to) {
  if (from >= to) return;
  const std::vector<RowBlend>& blends = blendsFor(frame_->height());
  for (int y = from; y < to; ++y) {
    const RowBlend& b = blends[y];
    std::uint32_t* out = &rows_[static_cast<std::size_t>(y) * kScreenWidth];
    const std::uint32_t* first = &shown_[static_cast<std::size_t>(b.first) * kScreenWidth];
    if (b.weight == 0) {
      std::memcpy(out, first, kScreenWidth * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* second = &shown_[static_cast<std::size_t>(b.second) * kScreenWidth];
    for (int x = 0; x < kScreenWidth; ++x) {
      out[x] = blend(first[x], second[x], static_cast<std::uint32_t>(b.weight));
    }
  }
  const SDL_Rect rows{0, from, kScreenWidth, to - from};
  SDL_UpdateTexture(texture_, &rows, &rows_[static_cast<std::size_t>(from) * kScreenWidth],
                    kScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
}

// Draws window rows from..to-1 of the picture anew, and shows the window.
void SdlPicture::show(const SDL_Rect& dest, int from, int to) {
  stretchRows(from, to);
  // The black around the picture; none when the picture fills the window.
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  if (dest.x > 0 || dest.y > 0 || dest.w < outputWidth || dest.h < outputHeight) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect source{0, 0, kScreenWidth, textureHeight_};
  SDL_RenderCopy(renderer_, texture_, &source, &dest);
  SDL_RenderPresent(renderer_);
}

// Shows or hides the cursor over the picture last drawn. While the program waits the frame
// stays as presented, so only the window rows the cursor's pixels fall on are drawn again.
void SdlPicture::blink(Uint64 now) {
  if (shownRect_.w <= 0 ||
      shown_.size() != static_cast<std::size_t>(frame_->width()) * frame_->height()) {
    render(now);
    return;
  }
  cursorShown_ = cursorOn(now);
  paintCursor(shown_, cursorShown_);
  const SDL_Rect area = cursorRect();
  const std::vector<RowBlend>& blends = blendsFor(frame_->height());
  int from = textureHeight_, to = 0;
  for (int y = 0; y < textureHeight_; ++y) {
    const RowBlend& b = blends[y];
    if (b.second >= area.y && b.first < area.y + area.h) {
      from = std::min(from, y);
      to = y + 1;
    }
  }
  // A renderer that draws in memory keeps the window's picture between presents: only the
  // cursor's cell is copied again, widened as the whole picture is (the texture is the
  // picture's height). Any other renderer's picture is lost at each present.
  const int scale = shownRect_.w / kPictureWidth;
  if (!drawsInMemory_ || from >= to || textureHeight_ != shownRect_.h ||
      shownRect_.w != kPictureWidth * scale) {
    show(shownRect_, from, to);
    return;
  }
  stretchRows(from, to);
  const SDL_Rect source{area.x, from, area.w, to - from};
  const SDL_Rect target{shownRect_.x + area.x * scale, shownRect_.y + from, area.w * scale,
                        to - from};
  SDL_RenderCopy(renderer_, texture_, &source, &target);
  SDL_RenderPresent(renderer_);
}

// Shows the frame; skipped when the picture and its place are what is shown already,
// unless the window asked for a redraw.
void SdlPicture::render(Uint64 now) {
  const SDL_Rect area = dest();
  cursorShown_ = cursorOn(now);
  if (frame_ == nullptr || area.w <= 0) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    redraw_ = false;
    return;
  }
  rgb_.resize(static_cast<std::size_t>(frame_->width()) * frame_->height());
  toXrgb(*frame_, rgb_.data());
  if (cursorShown_) paintCursor(rgb_, true);
  if (!redraw_ && rgb_ == shown_ && SDL_RectEquals(&area, &shownRect_)) return;
  // A new size whose texture cannot be made (memory) keeps the old texture, widened to
  // the new size.
  makeTexture(area.h);
  shown_.swap(rgb_);
  shownRect_ = area;
  show(area, 0, textureHeight_);
  redraw_ = false;
}

void SdlPicture::present(const Framebuffer& frame, Uint64 now) {
  if (frame.cursor.visible && !cursorWasVisible_) blinkStart_ = now;
  cursorWasVisible_ = frame.cursor.visible;
  frame_ = &frame;
  render(now);
}

void SdlPicture::service(Uint64 now) {
  if (redraw_) {
    render(now);
  } else if (frame_ != nullptr && cursorOn(now) != cursorShown_) {
    blink(now);
  }
}

void SdlPicture::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

}  // namespace cuchilla
