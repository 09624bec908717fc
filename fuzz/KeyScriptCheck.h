// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What parseKeyScript must do with any bytes: give a script or an error with a message,
// never fail otherwise; refuse exactly the bad scripts and read the good ones as the
// notation of KeyScript.h says (read here a second time, independently of the parser).
// A script holds only keys the notation can name and snap names that stay plain files in
// the output folder, takes at most two bytes per byte of its text, and written back in the
// notation it parses to the same script. A bad script is read up to its last complete key
// as the journal's resume reads it.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/Utf8.h"
#include "platform/Key.h"
#include "platform/KeyScript.h"
#include "platform/headless/HeadlessDevice.h"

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

// The notation of one key; empty for a key no script can type. Keys without a name are
// written by number: {scan N} for an extended key, {char N} for a character.
inline std::string notation(const Key& key) {
  if (key == keys::kSpace) return " ";
  for (const Named& named : namedKeys()) {
    if (named.key == key) return std::string("{") + named.name + "}";
  }
  if (key.extended()) return key.scan == 0 ? "" : "{scan " + std::to_string(key.scan) + "}";
  if (key.scan != 0 || key.code > 0x10FFFF) return {};
  // A character: itself, unless it is one no script text can hold as itself.
  if (key.code == '\r' || key.code == '\n' || key.code < 0x20 ||
      (key.code >= 0xD800 && key.code <= 0xDFFF))
    return "{char " + std::to_string(static_cast<unsigned long>(key.code)) + "}";
  std::string text;
  appendUtf8(text, key.code);
  return text;
}

// The key of {scan N} (N 1 to 255) or {char N} (N 1 to 0x10FFFF), N one to seven decimal
// digits; nothing for any other name.
inline std::optional<Key> numberedKey(const std::string& name) {
  const bool scan = name.rfind("scan ", 0) == 0;
  if (!scan && name.rfind("char ", 0) != 0) return std::nullopt;
  const std::string digits = name.substr(5);
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  unsigned long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  if (scan) {
    if (n < 1 || n > 255) return std::nullopt;
    return Key::extendedKey(static_cast<std::uint8_t>(n));
  }
  if (n < 1 || n > 0x10FFFF) return std::nullopt;
  return Key::character(static_cast<char32_t>(n));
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
// '.', short enough for NAME.png to be one file name of 255 bytes, and, as the headless
// run parses its scripts, not the tone log's name in any case.
inline bool plainSnapName(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.size() + 4 > 255) return false;
  std::string lower;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
    lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return lower != "tones";
}

// A script as the notation reads it: every delivery, then the snaps after the last one.
struct Reading {
  std::vector<ScriptStep> steps;
  std::vector<std::string> finalSnaps;
};

// The script as the notation reads, a second time; nothing for a bad script.
inline std::optional<Reading> readScript(std::string_view text) {
  Reading script;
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
    } else if (const std::optional<Key> numbered = numberedKey(name)) {
      type(*numbered);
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

inline std::string checkKeyScriptPrefix(std::string_view text);

// A snap name the headless run may save.
inline bool keptSnapName(std::string_view name) {
  return isValidSnapName(name) && !HeadlessDevice::kToneLogSnap.matches(name);
}

inline std::string checkKeyScript(std::string_view text) {
  using keyscript::notation;
  if (std::string fault = checkKeyScriptPrefix(text); !fault.empty()) return fault;
  KeyScriptResult parsed;
  try {
    parsed = parseKeyScript(text, HeadlessDevice::kToneLogSnap);
  } catch (...) {
    return "parseKeyScript threw";
  }
  const std::optional<keyscript::Reading> expected = keyscript::readScript(text);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    if (error->message.empty()) return "an error without a message";
    if (expected) return "a good script refused: " + error->message;
    return {};
  }
  const KeyScript& packed = std::get<KeyScript>(parsed);
  if (!expected) return "a bad script taken";
  const keyscript::Reading script{packed.steps(), packed.finalSnaps()};
  if (script.steps != expected->steps || script.finalSnaps != expected->finalSnaps)
    return "the script reads otherwise than the notation says";
  if (packed.packedSize() > 2 * text.size()) return "the script takes more than twice its text";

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
      if (!keptSnapName(snap)) return "the snap name \"" + snap + "\" was let through";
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
    if (!keptSnapName(snap)) return "the snap name \"" + snap + "\" was let through";
  }
  writeSnaps(script.finalSnaps);

  const KeyScriptResult again = parseKeyScript(written);
  if (const auto* error = std::get_if<KeyScriptError>(&again)) {
    return "written back as \"" + written + "\" it is refused: " + error->message;
  }
  if (std::get<KeyScript>(again) != packed) {
    return "written back as \"" + written + "\" it parses to another script";
  }
  // The program's own writers: one key at a time (the journal) and the whole script.
  const KeyScriptResult formatted = parseKeyScript(formatKeyScript(packed));
  if (!std::holds_alternative<KeyScript>(formatted) || std::get<KeyScript>(formatted) != packed)
    return "formatKeyScript writes a text that does not parse back to the script";
  for (const ScriptStep& step : script.steps) {
    const KeyScriptResult one = parseKeyScript(keyNotation(step.key));
    const auto* read = std::get_if<KeyScript>(&one);
    if (!read || read->steps().size() != 1 || read->steps()[0].key != step.key)
      return "keyNotation writes a key that does not read back as itself";
  }
  return {};
}

// A damaged script read to its last complete key: a whole script is read whole; otherwise the
// damage is named, the text kept is a start of the text (with an {ahead} closed) that parses
// to the script given.
inline std::string checkKeyScriptPrefix(std::string_view text) {
  const KeyScriptPrefix prefix = parseKeyScriptPrefix(text);
  const KeyScriptResult whole = parseKeyScript(text);
  if (const auto* script = std::get_if<KeyScript>(&whole)) {
    if (prefix.damage) return "a whole script read as damaged";
    if (prefix.validText != text || prefix.script != *script)
      return "a whole script read otherwise";
    return {};
  }
  if (!prefix.damage || prefix.damage->message.empty())
    return "a damaged script without its damage";
  std::string_view kept = prefix.validText;
  if (kept.size() > text.size() || text.substr(0, kept.size()) != kept) {
    constexpr std::string_view kClose = "{/ahead}";
    if (!kept.ends_with(kClose)) return "the text kept is not a start of the text";
    kept.remove_suffix(kClose.size());
    if (text.substr(0, kept.size()) != kept) return "the text kept is not a start of the text";
  }
  const KeyScriptResult again = parseKeyScript(prefix.validText);
  if (!std::holds_alternative<KeyScript>(again) || std::get<KeyScript>(again) != prefix.script)
    return "the text kept does not parse to the script given";
  return {};
}

}  // namespace cuchilla::fuzz
