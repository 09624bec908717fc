// SPDX-License-Identifier: GPL-3.0-or-later
// The smallest SDL program that shows what the window shows, with the same renderer
// settings, for scripts/bench-window.sh to time the window's first frame against: the same
// hints (the renderer that draws in memory, no framebuffer acceleration), D-Bus told there
// is no session bus, the window made hidden at the scale that fits nine tenths of the
// display's usable area, resizable, a streaming 32-bit texture 640 pixels wide and the
// picture's height, shown, then one picture (black, as the emulated screen starts) copied
// to it and presented; then it waits for events until it is closed or killed.
#include <SDL.h>
#include <stdint.h>
#include <stdlib.h>

int main(void) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  SDL_Rect usable = {0, 0, 640, 480};
  SDL_GetDisplayUsableBounds(0, &usable);
  int scale = (int)(0.9 * usable.w / 640);
  if ((int)(0.9 * usable.h / 480) < scale) scale = (int)(0.9 * usable.h / 480);
  if (scale < 1) scale = 1;
  SDL_Window* window = SDL_CreateWindow(
      "smallest", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window == NULL) return 2;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == NULL) return 2;
  const int height = 480 * scale;
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                           SDL_TEXTUREACCESS_STREAMING, 640, height);
  uint32_t* rows = calloc((size_t)640 * height, sizeof *rows);
  if (texture == NULL || rows == NULL) return 2;
  SDL_ShowWindow(window);
  SDL_UpdateTexture(texture, NULL, rows, 640 * (int)sizeof *rows);
  SDL_RenderCopy(renderer, texture, NULL, NULL);
  SDL_RenderPresent(renderer);
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) break;
  }
  SDL_Quit();
  return 0;
}
