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

// igzip writes raw deflate; the stream's wrapper is the zlib format's own: a header saying
// deflate with a 32 KB window at the fastest level, and the Adler-32 of the bytes, high
// byte first.
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};
// The most that size bytes take stored as they are, igzip's way out when they do not
// compress: a 5-byte header per block of at most 65535 bytes, and a few bytes of bits.
std::size_t storedBound(std::size_t size) {
  return size + 5 * (size / 65535 + 1) + 16;
}
#endif

}  // namespace

struct ZlibStream::State {
  bool igzip = false;
  // zlib: level 1 with a small hash table (memory level 4), less to clear and to slide as
  // the window moves, for files of about the same size.
  const ZlibFunctions* zlib = nullptr;
  z_stream stream{};
#if CUCHILLA_WITH_ISAL
  // igzip: level 1 with its smallest buffer of symbols, as fast as the larger ones, and
  // its more frequent blocks fit their codes closer to the screen's changing contents.
  const IgzipFunctions* functions = nullptr;
  std::uint32_t adler = 1;
  // Zeroed with the rest (make_unique value-initialises), so that nothing of its own state
  // that igzip reads is left uninitialised; made anew for each piece.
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
    state_->functions = igzipLibrary();
    state_->igzip = true;
    std::memcpy(out_.get(), kZlibHeader, sizeof kZlibHeader);
    used_ = sizeof kZlibHeader;
    return;
  }
#else
  (void)deflater;
#endif
  const ZlibFunctions& zlib = zlibLibrary();
  const int status = zlib.init(&state_->stream, 1, Z_DEFLATED, 15, 4, Z_DEFAULT_STRATEGY,
                               ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK) throw std::logic_error("zlib refused its settings");
  state_->zlib = &zlib;
}

ZlibStream::~ZlibStream() {
  if (state_->zlib) state_->zlib->end(&state_->stream);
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

void ZlibStream::reserve(std::size_t bytes) {
  if (capacity_ - used_ >= bytes) return;
  std::size_t larger = capacity_ * 2;
  while (larger - used_ < bytes) larger *= 2;
  auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(larger);
  std::memcpy(grown.get(), out_.get(), used_);
  out_ = std::move(grown);
  capacity_ = larger;
}

void ZlibStream::add(const std::uint8_t* data, std::size_t size) {
#if CUCHILLA_WITH_ISAL
  if (state_->igzip) {
    // A piece that ends nothing adds nothing: an empty piece is not worth a block.
    if (size > 0) igzipPiece(data, size, false);
    return;
  }
#endif
  // zlib takes the input by a non-const pointer but only reads it.
  state_->stream.next_in = const_cast<std::uint8_t*>(data);
  state_->stream.avail_in = static_cast<uInt>(size);
  zlibRun(false);
}

void ZlibStream::igzipPiece(const std::uint8_t* data, std::size_t size, bool last) {
#if CUCHILLA_WITH_ISAL
  if (size > UINT32_MAX / 2) throw std::length_error("image data piece too large");
  const IgzipFunctions& igzip = *state_->functions;
  reserve(storedBound(size));
  isal_zstream& z = state_->isal;
  igzip.statelessInit(&z);
  z.level = 1;
  z.level_buf = state_->levelBuffer;
  z.level_buf_size = sizeof state_->levelBuffer;
  z.gzip_flag = IGZIP_DEFLATE;
  // Each piece ends on a byte with its own history, so that the next one starts afresh.
  z.flush = last ? NO_FLUSH : FULL_FLUSH;
  z.end_of_stream = last ? 1 : 0;
  // igzip takes the input by a non-const pointer but only reads it.
  z.next_in = const_cast<std::uint8_t*>(data);
  z.avail_in = static_cast<std::uint32_t>(size);
  z.next_out = out_.get() + used_;
  z.avail_out = static_cast<std::uint32_t>(capacity_ - used_);
  const int status = igzip.stateless(&z);
  if (size > 0) state_->adler = igzip.adler32(state_->adler, data, size);
  afterIgzip();
  if (status != COMP_OK) throw std::logic_error("igzip refused the image data");
  used_ = capacity_ - z.avail_out;
#else
  (void)data;
  (void)size;
  (void)last;
#endif
}

void ZlibStream::zlibRun(bool last) {
  z_stream& z = state_->stream;
  for (;;) {
    if (used_ == capacity_) reserve(capacity_);
    z.next_out = out_.get() + used_;
    z.avail_out = static_cast<uInt>(capacity_ - used_);
    const int status = state_->zlib->compress(&z, last ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_ERROR) throw std::logic_error("zlib refused the image data");
    used_ = capacity_ - z.avail_out;
    if (last ? status == Z_STREAM_END : z.avail_in == 0) return;
  }
}

std::string ZlibStream::finish() {
#if CUCHILLA_WITH_ISAL
  if (state_->igzip) {
    igzipPiece(nullptr, 0, true);  // the last block, empty
    const std::uint32_t adler = state_->adler;
    const std::uint8_t trailer[4] = {
        static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    reserve(sizeof trailer);
    std::memcpy(out_.get() + used_, trailer, sizeof trailer);
    used_ += sizeof trailer;
  }
#endif
  if (!state_->igzip) zlibRun(true);
  return std::string(reinterpret_cast<const char*>(out_.get()), used_);
}

}  // namespace cuchilla
