// Preloaded into cuchilla by scripts/bench-window.sh: notes the wall-clock time at which
// the window first shows a picture the program drew, that is the first SDL_RenderPresent
// after a texture was first filled, and writes it (microseconds since the epoch, as
// bash's EPOCHREALTIME counts) to the file named by CUCHILLA_BENCH_FIRST_FRAME.
//
// SDL may be linked to the program or opened later in a module of its own, where
// RTLD_NEXT cannot find it; the real functions are looked up in the loaded libSDL2.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int filled, done;

static void *real(const char *name) {
  void *sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  void *function = sdl != NULL ? dlsym(sdl, name) : NULL;
  if (function == NULL) abort();
  return function;
}

int SDL_UpdateTexture(void *texture, const void *rect, const void *pixels, int pitch) {
  static int (*update)(void *, const void *, const void *, int);
  if (update == NULL) update = (int (*)(void *, const void *, const void *, int))real("SDL_UpdateTexture");
  filled = 1;
  return update(texture, rect, pixels, pitch);
}

void SDL_RenderPresent(void *renderer) {
  static void (*present)(void *);
  if (present == NULL) present = (void (*)(void *))real("SDL_RenderPresent");
  present(renderer);
  if (filled && !done) {
    done = 1;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char *path = getenv("CUCHILLA_BENCH_FIRST_FRAME");
    FILE *out = path != NULL ? fopen(path, "w") : NULL;
    if (out != NULL) {
      fprintf(out, "%lld.%06ld\n", (long long)now.tv_sec, now.tv_nsec / 1000);
      fclose(out);
    }
  }
}
