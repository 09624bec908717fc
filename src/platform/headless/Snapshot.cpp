#include "platform/headless/Snapshot.h"

#include <fstream>
#include <stdexcept>

#include "common/Utf8.h"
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

std::string textSnapshot(const Framebuffer& frame) {
  std::string text;
  text.reserve(static_cast<std::size_t>(frame.rows()) * (kColumns + 1));
  for (int row = 1; row <= frame.rows(); ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const char32_t c = frame.cell(row, column);
      appendUtf8(text, c == 0 ? U' ' : c);
    }
    text += '\n';
  }
  return text;
}

void saveSnapshot(const Framebuffer& frame, const std::filesystem::path& dir,
                  std::string_view name) {
  if (!isValidSnapName(name)) {
    throw std::invalid_argument("invalid snap name \"" + std::string(name) + "\"");
  }
  const std::string base(name);
  writeTextFile(dir / (base + ".txt"), textSnapshot(frame));

  writePng(dir / (base + ".png"), frame.width(), frame.height(),
           [&frame](int y, std::uint8_t* row) { toRgbRow(frame, y, row); });
}

}  // namespace cuchilla
