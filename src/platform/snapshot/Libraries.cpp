// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/snapshot/Libraries.h"

#include <dlfcn.h>

#include <optional>
#include <string>
#include <type_traits>

namespace cuchilla {

namespace {

// A library opened once, its functions looked up into Functions by fill(library, find);
// the reason it could not be, otherwise.
template <class Functions>
struct Loaded {
  std::optional<Functions> functions;
  std::string failure;
};

template <class Functions, class Fill>
Loaded<Functions> load(const char* name, Fill fill) {
  Loaded<Functions> loaded;
  void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = ::dlerror();
    loaded.failure = "no se puede cargar " + std::string(reason ? reason : name);
    return loaded;
  }
  Functions functions{};
  std::string missing;
  const auto find = [&](auto& function, const char* symbol) {
    function =
        reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, symbol));
    if (!function && missing.empty()) missing = symbol;
  };
  fill(functions, find);
  if (!missing.empty()) {
    loaded.failure = std::string(name) + " no tiene " + missing;
    return loaded;
  }
  loaded.functions = functions;
  return loaded;
}

}  // namespace

const PngFunctions& pngLibrary() {
  static const Loaded<PngFunctions> loaded =
      load<PngFunctions>("libpng16.so.16", [](PngFunctions& f, const auto& find) {
        find(f.createWriteStruct, "png_create_write_struct");
        find(f.createInfoStruct, "png_create_info_struct");
        find(f.destroyWriteStruct, "png_destroy_write_struct");
        find(f.setWriteFn, "png_set_write_fn");
        find(f.getIoPtr, "png_get_io_ptr");
        find(f.getErrorPtr, "png_get_error_ptr");
        find(f.setIHDR, "png_set_IHDR");
        find(f.writeInfo, "png_write_info");
        find(f.writeChunk, "png_write_chunk");
      });
  if (!loaded.functions) throw LibraryMissing(loaded.failure);
  return *loaded.functions;
}

const ZlibFunctions& zlibLibrary() {
  static const Loaded<ZlibFunctions> loaded =
      load<ZlibFunctions>("libz.so.1", [](ZlibFunctions& f, const auto& find) {
        find(f.init, "deflateInit2_");
        find(f.compress, "deflate");
        find(f.end, "deflateEnd");
      });
  if (!loaded.functions) throw LibraryMissing(loaded.failure);
  return *loaded.functions;
}

#if CUCHILLA_WITH_ISAL
const IgzipFunctions* igzipLibrary() {
  static const Loaded<IgzipFunctions> loaded =
      load<IgzipFunctions>("libisal.so.2", [](IgzipFunctions& f, const auto& find) {
        find(f.init, "isal_deflate_init");
        find(f.deflate, "isal_deflate");
      });
  return loaded.functions ? &*loaded.functions : nullptr;
}
#endif

}  // namespace cuchilla
