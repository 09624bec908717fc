// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/snapshot/Snapshot.h"

#include <stdexcept>

#include "platform/KeyScript.h"
#include "platform/WholeFile.h"
#include "platform/snapshot/Libraries.h"
#include "platform/snapshot/Png.h"

namespace cuchilla {

void saveSnapshot(const Framebuffer& frame, const std::filesystem::path& dir,
                  std::string_view name) {
  if (!isValidSnapName(name)) {
    throw std::invalid_argument("invalid snap name \"" + std::string(name) + "\"");
  }
  const std::string base(name);
  const RgbConverter rgb(frame.palette);
  const std::filesystem::path pngPath = dir / (base + ".png");
  std::string png;
  try {
    png = encodePng(frame.width(), frame.height(),
                    [&frame, &rgb](int y, std::uint8_t* row) { rgb.row(frame, y, row); });
  } catch (const LibraryMissing& missing) {
    throw WriteError(pngPath.string(), std::string(missing.what()));
  }
  // The two files are one snapshot: both new, or (a full disk, a signal) both as they were.
  replaceFiles({{dir / (base + ".txt"), textSnapshot(frame)}, {pngPath, png}});
}

}  // namespace cuchilla
