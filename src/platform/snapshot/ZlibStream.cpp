// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/snapshot/ZlibStream.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/snapshot/Libraries.h"

#if CUCHILLA_WITH_ISAL && defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace cuchilla {

namespace {

// A screen compresses to a few tens of kilobytes; the output doubles when that is short.
constexpr std::size_t kFirstOutput = 64 * 1024;

#if CUCHILLA_WITH_ISAL
// igzip's AVX code returns with the upper halves of the vector registers still in use, which
// makes the SSE code that runs after it (the program's own, zlib's) much slower until
// something clears them: they are cleared after each call, on a processor that has them.
#if defined(__x86_64__)
__attribute__((target("avx"))) void clearUpperHalves() {
  _mm256_zeroupper();
}

// Whether the processor and the system give AVX: asked the first time a stream needs it,
// not by the compiler's processor check, whose start-up code would ask every process
// (cpuid is slow on a virtual machine) for the few that save a screen.
bool avxInUse() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & 6) == 6;  // the system saves the SSE and AVX registers
}

void afterIgzip() {
  static const bool hasAvx = avxInUse();
  if (hasAvx) clearUpperHalves();
}
#else
void afterIgzip() {}
#endif
#endif

}  // namespace

struct ZlibStream::State {
  bool igzip = false;
  // zlib: level 1 with a small hash table (memory level 4), less to clear and to slide as
  // the window moves, for files of about the same size.
  z_stream zlib{};
  const ZlibFunctions* zlibFunctions = nullptr;  // once the stream is open
#if CUCHILLA_WITH_ISAL
  // igzip: level 1 with its smallest buffer of symbols, as fast as the larger ones, and
  // its more frequent blocks fit their codes closer to the screen's changing contents.
  // Zeroed with the rest (make_unique value-initialises), so that nothing of its own
  // state that igzip reads is left uninitialised.
  isal_zstream isal;
  std::uint8_t levelBuffer[ISAL_DEF_LVL1_MIN];
#endif
};

ZlibStream::ZlibStream(Deflater deflater)
    : state_(std::make_unique<State>()),
      out_(std::make_unique_for_overwrite<std::uint8_t[]>(kFirstOutput)),
      capacity_(kFirstOutput) {
#if CUCHILLA_WITH_ISAL
  if (deflater == Deflater::Fastest && igzipAvailable()) {
    isal_zstream& z = state_->isal;
    igzipLibrary()->init(&z);
    afterIgzip();
    z.level = 1;
    z.level_buf = state_->levelBuffer;
    z.level_buf_size = sizeof state_->levelBuffer;
    z.gzip_flag = IGZIP_ZLIB;
    z.flush = NO_FLUSH;
    state_->igzip = true;
    return;
  }
#else
  (void)deflater;
#endif
  const ZlibFunctions& zlib = zlibLibrary();
  const int status = zlib.init(&state_->zlib, 1, Z_DEFLATED, 15, 4, Z_DEFAULT_STRATEGY,
                               ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK) throw std::logic_error("zlib refused its settings");
  state_->zlibFunctions = &zlib;
}

ZlibStream::~ZlibStream() {
  if (state_->zlibFunctions) state_->zlibFunctions->end(&state_->zlib);
}

bool ZlibStream::usesIgzip() const {
  return state_->igzip;
}

bool ZlibStream::igzipAvailable() {
#if CUCHILLA_WITH_ISAL
  return igzipLibrary() != nullptr;
#else
  return false;
#endif
}

void ZlibStream::add(const std::uint8_t* data, std::size_t size) {
  // Both libraries take the input by a non-const pointer but only read it.
  std::uint8_t* in = const_cast<std::uint8_t*>(data);
#if CUCHILLA_WITH_ISAL
  if (state_->igzip) {
    state_->isal.next_in = in;
    state_->isal.avail_in = static_cast<std::uint32_t>(size);
    run(false);
    return;
  }
#endif
  state_->zlib.next_in = in;
  state_->zlib.avail_in = static_cast<uInt>(size);
  run(false);
}

void ZlibStream::run(bool last) {
  for (;;) {
    if (used_ == capacity_) {
      auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_ * 2);
      std::memcpy(larger.get(), out_.get(), used_);
      out_ = std::move(larger);
      capacity_ *= 2;
    }
    std::uint8_t* next = out_.get() + used_;
    const std::size_t room = capacity_ - used_;
    bool done = false;
#if CUCHILLA_WITH_ISAL
    if (state_->igzip) {
      isal_zstream& z = state_->isal;
      z.end_of_stream = last ? 1 : 0;
      z.next_out = next;
      z.avail_out = static_cast<std::uint32_t>(room);
      const int status = igzipLibrary()->deflate(&z);
      afterIgzip();
      if (status != COMP_OK) throw std::logic_error("igzip refused the image data");
      used_ = capacity_ - z.avail_out;
      done = last ? z.internal_state.state == ZSTATE_END : z.avail_in == 0;
      if (done) return;
      continue;
    }
#endif
    z_stream& z = state_->zlib;
    z.next_out = next;
    z.avail_out = static_cast<uInt>(room);
    const int status = state_->zlibFunctions->compress(&z, last ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_ERROR) throw std::logic_error("zlib refused the image data");
    used_ = capacity_ - z.avail_out;
    done = last ? status == Z_STREAM_END : z.avail_in == 0;
    if (done) return;
  }
}

std::string ZlibStream::finish() {
  run(true);
  return std::string(reinterpret_cast<const char*>(out_.get()), used_);
}

}  // namespace cuchilla
