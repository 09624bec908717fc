#include "platform/snapshot/Snapshot.h"

#include <stdexcept>
#include <vector>

#include "platform/KeyScript.h"
#include "platform/WholeFile.h"
#include "platform/snapshot/Png.h"

namespace cuchilla {

void saveSnapshot(const Framebuffer& frame, const std::filesystem::path& dir,
                  std::string_view name) {
  if (!isValidSnapName(name)) {
    throw std::invalid_argument("invalid snap name \"" + std::string(name) + "\"");
  }
  const std::string base(name);
  replaceFile(dir / (base + ".txt"), textSnapshot(frame));

  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width()) * frame.height() * 3);
  toRgb(frame, rgb.data());
  writePng(dir / (base + ".png"), frame.width(), frame.height(), rgb.data());
}

}  // namespace cuchilla
