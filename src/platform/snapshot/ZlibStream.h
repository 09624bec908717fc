// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compressed image data of a PNG: a zlib stream (a header, deflate, an Adler-32
// checksum) built from bytes handed over a piece at a time, for speed first.
//
// The fast engine is ISA-L's igzip (several times zlib's fastest level, and files of
// screens about as small), opened from libisal.so.2 the first time a stream asks for it,
// so that a run that saves no screen never loads it; where the build or the machine has
// no ISA-L, zlib's fastest level.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cuchilla {

enum class Deflater {
  Fastest,  // igzip when it can be had, zlib otherwise
  Zlib,
};

class ZlibStream {
 public:
  // std::bad_alloc, or LibraryMissing (Libraries.h) when zlib is wanted and cannot be loaded.
  explicit ZlibStream(Deflater deflater = Deflater::Fastest);
  ~ZlibStream();
  ZlibStream(const ZlibStream&) = delete;
  ZlibStream& operator=(const ZlibStream&) = delete;

  // Compresses size bytes at data after those given before.
  void add(const std::uint8_t* data, std::size_t size);
  // Ends the stream and gives its bytes; nothing may be added afterwards.
  std::string finish();

  // Whether this stream compresses with igzip.
  bool usesIgzip() const;
  // Whether igzip can be had in this process (the build has it and the library loads).
  static bool igzipAvailable();

 private:
  struct State;
  // Compresses the input given, and ends the stream too when last.
  void run(bool last);

  std::unique_ptr<State> state_;
  // The output so far, left uninitialised beyond used_ (a screen uses a part of it).
  std::unique_ptr<std::uint8_t[]> out_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

}  // namespace cuchilla
