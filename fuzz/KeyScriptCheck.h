#pragma once
// What parseKeyScript must do with any bytes: give a script or an error with a message,
// never fail otherwise. A script holds only keys the notation can name and snap names
// that stay plain files in the output folder, and written back in the notation it parses
// to the same script.
#include <string>
#include <string_view>
#include <variant>

#include "display/Utf8.h"
#include "platform/Key.h"
#include "platform/headless/KeyScript.h"

namespace cuchilla::fuzz {

namespace keyscript {

// The notation of one key; empty for a key no script can type.
inline std::string notation(const Key& key) {
  struct Named {
    Key key;
    const char* name;
  };
  static const Named kNamed[] = {
      {keys::kEnter, "{Enter}"},
      {keys::kEsc, "{Esc}"},
      {keys::kBackspace, "{Backspace}"},
      {keys::kTab, "{Tab}"},
      {Key::character('{'), "{lbrace}"},
      {Key::extendedKey(keys::kScanUp), "{Up}"},
      {Key::extendedKey(keys::kScanDown), "{Down}"},
      {Key::extendedKey(keys::kScanLeft), "{Left}"},
      {Key::extendedKey(keys::kScanRight), "{Right}"},
      {Key::extendedKey(keys::kScanHome), "{Home}"},
      {Key::extendedKey(keys::kScanEnd), "{End}"},
      {Key::extendedKey(keys::kScanPgUp), "{PgUp}"},
      {Key::extendedKey(keys::kScanPgDn), "{PgDn}"},
      {Key::extendedKey(keys::kScanIns), "{Ins}"},
      {Key::extendedKey(keys::kScanDel), "{Del}"},
  };
  for (const Named& named : kNamed) {
    if (named.key == key) return named.name;
  }
  for (int n = 1; n <= 12; ++n) {
    if (keys::functionKey(n) == key) return "{F" + std::to_string(n) + "}";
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

}  // namespace keyscript

inline std::string checkKeyScript(std::string_view text) {
  using keyscript::notation;
  KeyScriptResult parsed;
  try {
    parsed = parseKeyScript(text);
  } catch (...) {
    return "parseKeyScript threw";
  }
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    if (error->message.empty()) return "an error without a message";
    return {};
  }
  const KeyScript& script = std::get<KeyScript>(parsed);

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
