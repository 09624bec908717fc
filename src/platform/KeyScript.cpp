#include "platform/KeyScript.h"

#include <array>
#include <optional>
#include <utility>

#include "common/Utf8.h"

namespace cuchilla {

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr std::array<NamedKey, 28> kNamedKeys = {{
    {"Enter", keys::kEnter},
    {"Esc", keys::kEsc},
    {"Backspace", keys::kBackspace},
    {"Tab", keys::kTab},
    {"Space", keys::kSpace},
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
    {"F1", keys::functionKey(1)},
    {"F2", keys::functionKey(2)},
    {"F3", keys::functionKey(3)},
    {"F4", keys::functionKey(4)},
    {"F5", keys::functionKey(5)},
    {"F6", keys::functionKey(6)},
    {"F7", keys::functionKey(7)},
    {"F8", keys::functionKey(8)},
    {"F9", keys::functionKey(9)},
    {"F10", keys::functionKey(10)},
    {"F11", keys::functionKey(11)},
    {"F12", keys::functionKey(12)},
    {"lbrace", Key::character('{')},
}};

// The number after "scan " or "char " of a name such as {scan 55}: decimal, no sign.
std::optional<unsigned long> numberAfter(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 7)
    return std::nullopt;
  unsigned long value = 0;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value;
}

std::optional<Key> namedKey(std::string_view name) {
  for (const NamedKey& entry : kNamedKeys) {
    if (entry.name == name) return entry.key;
  }
  if (const auto scan = numberAfter(name, "scan ")) {
    if (*scan >= 1 && *scan <= 255) return Key::extendedKey(static_cast<std::uint8_t>(*scan));
  }
  if (const auto code = numberAfter(name, "char ")) {
    if (*code >= 1 && *code <= 0x10FFFF) return Key::character(static_cast<char32_t>(*code));
  }
  return std::nullopt;
}

// NAME.txt would overwrite the tone log; compared without case, for case-blind file systems.
bool isToneLogName(std::string_view name) {
  constexpr std::string_view kToneLog = "tones";
  if (name.size() != kToneLog.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kToneLog[i]) return false;
  }
  return true;
}

std::string atLine(int line) {
  return " at line " + std::to_string(line);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  KeyScriptResult run() {
    while (pos_ < text_.size()) {
      // Everything before pos_ is complete: a damaged rest is cut here.
      goodBytes_ = pos_;
      aheadOpenAtGood_ = aheadLine_.has_value();
      const std::optional<char32_t> c = decodeUtf8At(text_, pos_);
      if (!c) return fail("invalid UTF-8" + atLine(line_));
      if (*c == '\r') continue;
      if (*c == '\n') {
        type(keys::kEnter);
        ++line_;
        continue;
      }
      if (*c == 0) return fail("a NUL character cannot be typed" + atLine(line_));
      if (*c == '{') {
        if (auto error = braces()) return KeyScriptError{std::move(*error)};
        continue;
      }
      type(Key::character(*c));
    }
    goodBytes_ = pos_;
    aheadOpenAtGood_ = aheadLine_.has_value();
    if (aheadLine_) return fail("unclosed {ahead} from line " + std::to_string(*aheadLine_));
    script_.finalSnaps = std::move(pendingSnaps_);
    return std::move(script_);
  }

  // Where the text was last complete, and whether an {ahead} was open there.
  std::size_t goodBytes() const { return goodBytes_; }
  bool aheadOpenAtGood() const { return aheadOpenAtGood_; }

 private:
  static KeyScriptResult fail(std::string message) { return KeyScriptError{std::move(message)}; }

  void type(Key key) {
    if (aheadLine_) {
      // Only reachable with a step to join: {ahead} refuses to open without one.
      script_.steps.back().ahead.push_back(key);
    } else {
      script_.steps.push_back(ScriptStep{std::move(pendingSnaps_), key, {}});
      pendingSnaps_.clear();
    }
  }

  // Reads the name in braces and acts on it; pos_ is just past the '{'. Returns the error
  // message for a bad name.
  std::optional<std::string> braces() {
    std::string name;
    while (true) {
      if (pos_ >= text_.size()) return "unclosed brace" + atLine(line_);
      const std::optional<char32_t> c = decodeUtf8At(text_, pos_);
      if (!c) return "invalid UTF-8" + atLine(line_);
      if (*c == '}') break;
      if (*c == '\n') return "unclosed brace" + atLine(line_);
      appendUtf8(name, *c);
    }

    if (name == "ahead") {
      if (aheadLine_) return "nested {ahead}" + atLine(line_);
      if (script_.steps.empty()) return "{ahead} with no key before it" + atLine(line_);
      aheadLine_ = line_;
      return std::nullopt;
    }
    if (name == "/ahead") {
      if (!aheadLine_) return "{/ahead} without {ahead}" + atLine(line_);
      aheadLine_.reset();
      return std::nullopt;
    }
    constexpr std::string_view kSnap = "snap";
    if (name == kSnap || name.starts_with("snap ")) {
      const std::string snap = name.size() > kSnap.size() ? name.substr(kSnap.size() + 1) : "";
      if (snap.empty()) return "empty snap name" + atLine(line_);
      if (isToneLogName(snap)) {
        return "snap name {" + name + "}" + atLine(line_) + " would overwrite the tone log";
      }
      if (!isValidSnapName(snap)) {
        return "invalid snap name {" + name + "}" + atLine(line_) +
               ": use letters, digits, '-', '_' and '.', not starting with '.'";
      }
      pendingSnaps_.push_back(snap);
      return std::nullopt;
    }
    if (const std::optional<Key> key = namedKey(name)) {
      type(*key);
      return std::nullopt;
    }
    return "unknown key name {" + name + "}" + atLine(line_);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t goodBytes_ = 0;
  bool aheadOpenAtGood_ = false;
  int line_ = 1;
  std::optional<int> aheadLine_;  // the line of the open {ahead}, if one is open
  std::vector<std::string> pendingSnaps_;
  KeyScript script_;
};

}  // namespace

bool isValidSnapName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_' && c != '.') return false;
  }
  return !isToneLogName(name);
}

KeyScriptResult parseKeyScript(std::string_view text) {
  return Parser(text).run();
}

KeyScriptPrefix parseKeyScriptPrefix(std::string_view text) {
  Parser parser(text);
  KeyScriptResult whole = parser.run();
  if (auto* script = std::get_if<KeyScript>(&whole)) {
    return KeyScriptPrefix{std::move(*script), std::string(text), std::nullopt};
  }
  KeyScriptPrefix prefix;
  prefix.damage = std::get<KeyScriptError>(std::move(whole));
  prefix.validText = std::string(text.substr(0, parser.goodBytes()));
  if (parser.aheadOpenAtGood()) prefix.validText += "{/ahead}";
  KeyScriptResult cut = parseKeyScript(prefix.validText);
  // The cut text parsed whole before; only a fault of the parser could make it fail now.
  if (auto* script = std::get_if<KeyScript>(&cut)) prefix.script = std::move(*script);
  return prefix;
}

std::string keyNotation(Key key) {
  if (key == keys::kEnter) return "\n";
  if (key == keys::kSpace) return " ";
  for (const NamedKey& entry : kNamedKeys) {
    if (entry.key == key) return "{" + std::string(entry.name) + "}";
  }
  if (key.extended()) return "{scan " + std::to_string(key.scan) + "}";
  // Characters that the notation reads otherwise: control characters (a line feed, a
  // carriage return) and code points that are no character.
  if (key.code < 0x20 || key.code == 0x7F || key.code > 0x10FFFF ||
      (key.code >= 0xD800 && key.code <= 0xDFFF)) {
    return "{char " + std::to_string(static_cast<unsigned long>(key.code)) + "}";
  }
  std::string text;
  appendUtf8(text, key.code);
  return text;
}

}  // namespace cuchilla

namespace cuchilla {

std::string formatKeyScript(const KeyScript& script) {
  std::string text;
  for (const ScriptStep& step : script.steps) {
    for (const std::string& snap : step.snaps) text += "{snap " + snap + "}";
    text += keyNotation(step.key);
    if (!step.ahead.empty()) {
      text += "{ahead}";
      for (const Key key : step.ahead) text += keyNotation(key);
      text += "{/ahead}";
    }
  }
  for (const std::string& snap : script.finalSnaps) text += "{snap " + snap + "}";
  return text;
}

}  // namespace cuchilla
