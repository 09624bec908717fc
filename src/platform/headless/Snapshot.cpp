#include "platform/headless/Snapshot.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/headless/KeyScript.h"
#include "platform/headless/Png.h"

namespace cuchilla {

namespace {

void writeTextFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void saveSnapshot(const Framebuffer& frame, const std::filesystem::path& dir,
                  std::string_view name) {
  if (!isValidSnapName(name)) {
    throw std::invalid_argument("invalid snap name \"" + std::string(name) + "\"");
  }
  const std::string base(name);
  writeTextFile(dir / (base + ".txt"), textSnapshot(frame));

  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width()) * frame.height() * 3);
  toRgb(frame, rgb.data());
  writePng(dir / (base + ".png"), frame.width(), frame.height(), rgb.data());
}

}  // namespace cuchilla
