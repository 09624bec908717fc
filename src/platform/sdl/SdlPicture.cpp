#include "platform/sdl/SdlPicture.h"

#include <algorithm>
#include <limits>

#include "platform/Framebuffer.h"

namespace cuchilla {

namespace {

constexpr int kPictureWidth = 640;  // the 4:3 picture both modes are shown as
constexpr int kPictureHeight = 480;
constexpr int kTextHeight = 400;  // the frame's rows in text mode, the first screen
constexpr Uint64 kBlinkMs = 250;  // the cursor is shown, then hidden, this long each
constexpr int kCursorRows = 2;    // the bottom pixel rows of the cell
constexpr Uint64 kNever = std::numeric_limits<Uint64>::max();

}  // namespace

SDL_Rect pictureRect(int outputWidth, int outputHeight) {
  const int scale =
      std::max(1, std::min(outputWidth / kPictureWidth, outputHeight / kPictureHeight));
  const int width = kPictureWidth * scale, height = kPictureHeight * scale;
  return SDL_Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

SdlPicture::~SdlPicture() { release(); }

void SdlPicture::release() {
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  enlarged_ = screen_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  enlargedWidth_ = enlargedHeight_ = screenHeight_ = 0;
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
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) return fail("no se puede crear el dibujante de la ventana");
  SDL_RendererInfo info{};
  renderTargets_ =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                              kScreenWidth, kPictureHeight);
  if (screen_ == nullptr) return fail("no se puede crear la textura de la pantalla");
  SDL_ShowWindow(window_);
  int outputWidth = 0, outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) {
    return fail("no se puede medir la ventana");
  }
  // The first screen is in text mode, which is enlarged before it is drawn.
  if (!makeEnlarged(pictureRect(outputWidth, outputHeight), kTextHeight)) {
    return fail("no se puede crear la textura ampliada");
  }
  clear();
  SDL_RenderPresent(renderer_);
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
void SdlPicture::paintCursor(std::vector<std::uint8_t>& picture, bool on) const {
  const SDL_Rect area = cursorRect();
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      const Rgb6 color = frame_->palette[on ? frame_->cursor.attribute & 15 : frame_->pixel(x, y)];
      std::uint8_t* p = &picture[(static_cast<std::size_t>(y) * kScreenWidth + x) * 3];
      p[0] = expandComponent(color.r);
      p[1] = expandComponent(color.g);
      p[2] = expandComponent(color.b);
    }
  }
}

// Shows or hides the cursor over the picture last drawn. While the program waits the frame
// stays as presented, so only the cursor's pixels are converted again.
void SdlPicture::blink(Uint64 now) {
  if (shownRect_.w <= 0 ||
      shown_.size() != static_cast<std::size_t>(frame_->width()) * frame_->height() * 3) {
    render(now);
    return;
  }
  cursorShown_ = cursorOn(now);
  paintCursor(shown_, cursorShown_);
  const SDL_Rect area = cursorRect();
  if (area.w > 0) {
    SDL_UpdateTexture(screen_, &area,
                      &shown_[(static_cast<std::size_t>(area.y) * kScreenWidth + area.x) * 3],
                      kScreenWidth * 3);
  }
  drawPicture(shownRect_);
  SDL_RenderPresent(renderer_);
}

// Makes the enlargement of a frame of height rows for dest, unless it is there or dest is
// a whole multiple of the frame; false when it cannot be made.
bool SdlPicture::makeEnlarged(const SDL_Rect& dest, int height) {
  const int factorX = (dest.w + kScreenWidth - 1) / kScreenWidth;
  const int factorY = (dest.h + height - 1) / height;
  const bool whole = dest.w == kScreenWidth * factorX && dest.h == height * factorY;
  if (whole || !renderTargets_ || factorX * factorY <= 1) return true;
  if (enlarged_ != nullptr && enlargedWidth_ == kScreenWidth * factorX &&
      enlargedHeight_ == height * factorY) {
    return true;
  }
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  enlargedWidth_ = kScreenWidth * factorX;
  enlargedHeight_ = height * factorY;
  enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                enlargedWidth_, enlargedHeight_);
  if (enlarged_ == nullptr) return false;
  SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
  return true;
}

// Draws the converted frame into dest: directly when dest is a whole multiple of it, else
// through the enlargement; should that fail (memory), with linear filtering alone.
void SdlPicture::drawPicture(const SDL_Rect& dest) {
  const SDL_Rect source{0, 0, kScreenWidth, screenHeight_};
  const bool whole = dest.w % kScreenWidth == 0 && dest.h % screenHeight_ == 0;
  if (!whole && makeEnlarged(dest, screenHeight_) && enlarged_ != nullptr &&
      enlargedHeight_ % screenHeight_ == 0 && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, screen_, &source, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    clear();
    SDL_RenderCopy(renderer_, enlarged_, nullptr, &dest);
    return;
  }
  SDL_SetTextureScaleMode(screen_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  clear();
  SDL_RenderCopy(renderer_, screen_, &source, &dest);
}

void SdlPicture::clear() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
}

// Shows the frame; skipped when the picture and its place are what is shown already,
// unless the window asked for a redraw.
void SdlPicture::render(Uint64 now) {
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const SDL_Rect dest = pictureRect(outputWidth, outputHeight);
  cursorShown_ = cursorOn(now);
  if (frame_ == nullptr) {
    clear();
    SDL_RenderPresent(renderer_);
    redraw_ = false;
    return;
  }
  rgb_.resize(static_cast<std::size_t>(frame_->width()) * frame_->height() * 3);
  toRgb(*frame_, rgb_.data());
  if (cursorShown_) paintCursor(rgb_, true);
  if (!redraw_ && rgb_ == shown_ && SDL_RectEquals(&dest, &shownRect_)) return;

  screenHeight_ = frame_->height();
  const SDL_Rect rows{0, 0, kScreenWidth, screenHeight_};
  SDL_UpdateTexture(screen_, &rows, rgb_.data(), kScreenWidth * 3);
  drawPicture(dest);
  SDL_RenderPresent(renderer_);
  shown_.swap(rgb_);
  shownRect_ = dest;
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
