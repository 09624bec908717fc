// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/snapshot/ScreenCapture.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "common/NumberedName.h"
#include "common/TimeName.h"
#include "platform/snapshot/Snapshot.h"

namespace cuchilla {

namespace {

// cuchilla-2026-12-24T21-05-33, with -2, -3 ... when that second already has a capture.
std::string captureName(const std::filesystem::path& folder) {
  const std::string base = "cuchilla-" + startTimeName(std::chrono::system_clock::now());
  std::string name = base;
  std::error_code ignored;
  for (int n = 2; std::filesystem::exists(folder / (name + ".png"), ignored); ++n) {
    name = numberedName(base, n);
  }
  return name;
}

}  // namespace

std::optional<std::filesystem::path> picturesFolder() {
  // A relative path is no folder of the XDG rules: ignored, as an unset one is.
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  if (pictures && *pictures && std::filesystem::path(pictures).is_absolute())
    return std::filesystem::path(pictures) / "cuchilla";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / "Pictures" / "cuchilla";
  return std::nullopt;
}

std::optional<Key> ScreenCapture::waitKey(int timeoutMs) {
  for (;;) {
    const std::optional<Key> key = inner_.waitKey(timeoutMs);
    if (!captured(key)) return key;
  }
}

std::optional<Key> ScreenCapture::pollKey() {
  for (;;) {
    const std::optional<Key> key = inner_.pollKey();
    if (!captured(key)) return key;
  }
}

bool ScreenCapture::captured(const std::optional<Key>& key) {
  if (!key || *key != Key::extendedKey(keys::kScanPrintScreen)) return false;
  if (!folder_ || !frame_) {
    messages_ << "cuchilla: no hay carpeta de imágenes donde guardar la pantalla\n";
    return true;
  }
  try {
    std::filesystem::create_directories(*folder_);
    const std::string name = captureName(*folder_);
    saveSnapshot(*frame_, *folder_, name);
    messages_ << "cuchilla: pantalla guardada en " << (*folder_ / name).string() << ".png y .txt\n";
  } catch (const std::exception& error) {
    messages_ << "cuchilla: no se puede guardar la pantalla: " << error.what() << '\n';
  }
  return true;
}

}  // namespace cuchilla
