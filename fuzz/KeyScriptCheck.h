#pragma once
// What parseKeyScript must do with any bytes: give a script or an error with a message,
// never fail otherwise; refuse exactly the bad scripts and read the good ones as the
// notation of KeyScript.h says (read here a second time, independently of the parser).
// A script holds only keys the notation can name and snap names that stay plain files in
// the output folder, and written back in the notation it parses to the same script.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/Utf8.h"
#include "platform/Key.h"
#include "platform/KeyScript.h"

namespace cuchilla::fuzz {

namespace keyscript {

struct Named {
  const char* name;
  Key key;
};

// The names in braces, as the notation spells them.
inline const std::vector<Named>& namedKeys() {
  static const std::vector<Named> named = [] {
    std::vector<Named> list = {
        {"Enter", keys::kEnter},
        {"Esc", keys::kEsc},
        {"Backspace", keys::kBackspace},
        {"Tab", keys::kTab},
        {"Space", keys::kSpace},
        {"lbrace", Key::character('{')},
        {"Up", Key::extendedKey(keys::kScanUp)},
        {"Down", Key::extendedKey(keys::kScanDown)},
        {"Left", Key::extendedKey(keys::kScanLeft)},
        {"Right", Key::extendedKey(keys::kScanRight)},
        {"Home", Key::extendedKey(keys::kScanHome)},
        {"End", Key::extendedKey(keys::kScanEnd)},
        {"PgUp", Key::extendedKey(keys::kScanPgUp)},
        {"PgDn", Key::extendedKey(keys::kScanPgDn)},
        {"Ins", Key::extendedKey(keys::kScanIns)},
        {"Del", Key::extendedKey(keys::kScanDel)},
    };
    static const char* const kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int n = 1; n <= 12; ++n) list.push_back({kFunctionKeys[n - 1], keys::functionKey(n)});
    return list;
  }();
  return named;
}

// The notation of one key; empty for a key no script can type.
inline std::string notation(const Key& key) {
  if (key == keys::kSpace) return " ";
  for (const Named& named : namedKeys()) {
    if (named.key == key) return std::string("{") + named.name + "}";
  }
  if (key.extended() || key.scan != 0) return {};
  // A character: itself, unless it is one no script text can hold.
  if (key.code == '\r' || key.code == '\n' || key.code > 0x10FFFF ||
      (key.code >= 0xD800 && key.code <= 0xDFFF))
    return {};
  std::string text;
  appendUtf8(text, key.code);
  return text;
}

// The code point at text[i] in strict UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF), i moved past it; nothing for a byte that starts no such sequence.
inline std::optional<char32_t> codePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  const int length = b < 0x80                ? 1
                     : b >= 0xC2 && b < 0xE0 ? 2
                     : b >= 0xE0 && b < 0xF0 ? 3
                     : b >= 0xF0 && b < 0xF5 ? 4
                                             : 0;
  if (length == 0 || i + length > text.size()) return std::nullopt;
  char32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  i += static_cast<std::size_t>(length);
  return c;
}

// A file name of the output folder: letters, digits, '-', '_' and '.', not starting with
// '.', and not the tone log's name in any case.
inline bool plainSnapName(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  std::string lower;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
    lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return lower != "tones";
}

// The script as the notation reads, a second time; nothing for a bad script.
inline std::optional<KeyScript> readScript(std::string_view text) {
  KeyScript script;
  std::vector<std::string> snaps;
  bool ahead = false;
  auto type = [&](const Key& key) {
    if (ahead) {
      script.steps.back().ahead.push_back(key);
    } else {
      script.steps.push_back({std::move(snaps), key, {}});
      snaps.clear();
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> c = codePoint(text, i);
    if (!c || *c == 0) return std::nullopt;
    if (*c == '\r') continue;
    if (*c == '\n') {
      type(keys::kEnter);
      continue;
    }
    if (*c != '{') {
      type(Key::character(*c));
      continue;
    }
    std::string name;
    for (;;) {
      if (i >= text.size()) return std::nullopt;
      const std::optional<char32_t> n = codePoint(text, i);
      if (!n || *n == '\n') return std::nullopt;
      if (*n == '}') break;
      appendUtf8(name, *n);
    }
    if (name == "ahead") {
      if (ahead || script.steps.empty()) return std::nullopt;
      ahead = true;
    } else if (name == "/ahead") {
      if (!ahead) return std::nullopt;
      ahead = false;
    } else if (name.rfind("snap ", 0) == 0) {
      if (!plainSnapName(name.substr(5))) return std::nullopt;
      snaps.push_back(name.substr(5));
    } else {
      const auto& named = namedKeys();
      const auto found =
          std::find_if(named.begin(), named.end(), [&](const Named& n) { return name == n.name; });
      if (found == named.end()) return std::nullopt;
      type(found->key);
    }
  }
  if (ahead) return std::nullopt;
  script.finalSnaps = std::move(snaps);
  return script;
}

}  // namespace keyscript

inline std::string checkKeyScript(std::string_view text) {
  using keyscript::notation;
  KeyScriptResult parsed;
  try {
    parsed = parseKeyScript(text);
  } catch (...) {
    return "parseKeyScript threw";
  }
  const std::optional<KeyScript> expected = keyscript::readScript(text);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    if (error->message.empty()) return "an error without a message";
    if (expected) return "a good script refused: " + error->message;
    return {};
  }
  const KeyScript& script = std::get<KeyScript>(parsed);
  if (!expected) return "a bad script taken";
  if (script != *expected) return "the script reads otherwise than the notation says";

  std::string written;
  auto writeSnaps = [&](const std::vector<std::string>& snaps) {
    for (const std::string& snap : snaps) written += "{snap " + snap + "}";
  };
  auto writeKey = [&](const Key& key) {
    const std::string n = notation(key);
    written += n;
    return !n.empty();
  };
  for (const ScriptStep& step : script.steps) {
    for (const std::string& snap : step.snaps) {
      if (!isValidSnapName(snap)) return "the snap name \"" + snap + "\" was let through";
    }
    writeSnaps(step.snaps);
    if (!writeKey(step.key)) return "a key no script can type was read";
    if (!step.ahead.empty()) {
      written += "{ahead}";
      for (const Key& key : step.ahead) {
        if (!writeKey(key)) return "a key no script can type was read ahead";
      }
      written += "{/ahead}";
    }
  }
  for (const std::string& snap : script.finalSnaps) {
    if (!isValidSnapName(snap)) return "the snap name \"" + snap + "\" was let through";
  }
  writeSnaps(script.finalSnaps);

  const KeyScriptResult again = parseKeyScript(written);
  if (const auto* error = std::get_if<KeyScriptError>(&again)) {
    return "written back as \"" + written + "\" it is refused: " + error->message;
  }
  if (std::get<KeyScript>(again) != script) {
    return "written back as \"" + written + "\" it parses to another script";
  }
  return {};
}

}  // namespace cuchilla::fuzz
