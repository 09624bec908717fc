// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The libraries that saving a screen needs, opened (dlopen) the first time a screen is
// saved, so that a run that saves none never maps them: libpng, which writes the file
// around the image data; zlib, its compressor where igzip is not had; and ISA-L's igzip,
// the fast compressor, where the build has it. Each stays loaded for the rest of the
// process. Only these functions are called; the headers give their types.
#include <png.h>
#include <zlib.h>

#include <stdexcept>

#if CUCHILLA_WITH_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace cuchilla {

// A library that saving a screen needs cannot be loaded: the text names it and why.
class LibraryMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PngFunctions {
  decltype(&png_create_write_struct) createWriteStruct;
  decltype(&png_create_info_struct) createInfoStruct;
  decltype(&png_destroy_write_struct) destroyWriteStruct;
  decltype(&png_set_write_fn) setWriteFn;
  decltype(&png_get_io_ptr) getIoPtr;
  decltype(&png_get_error_ptr) getErrorPtr;
  decltype(&png_set_IHDR) setIHDR;
  decltype(&png_write_info) writeInfo;
  decltype(&png_write_chunk) writeChunk;
};

struct ZlibFunctions {
  decltype(&::deflateInit2_) init;  // the function behind zlib's deflateInit2 macro
  decltype(&::deflate) compress;
  decltype(&::deflateEnd) end;
};

// libpng16.so.16's functions, loaded at the first call; LibraryMissing when it cannot be.
const PngFunctions& pngLibrary();
// libz.so.1's functions, loaded at the first call; LibraryMissing when it cannot be.
const ZlibFunctions& zlibLibrary();

#if CUCHILLA_WITH_ISAL
struct IgzipFunctions {
  decltype(&isal_deflate_init) init;
  decltype(&isal_deflate) deflate;
};
// libisal.so.2's functions, loaded at the first call; null when it cannot be (zlib serves).
const IgzipFunctions* igzipLibrary();
#endif

}  // namespace cuchilla
