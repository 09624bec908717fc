// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/KeyScript.h"

#include <array>
#include <optional>
#include <stdexcept>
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

// U+D800 to U+DFFF: the halves of UTF-16's surrogate pairs, no characters of their own.
bool isSurrogate(unsigned long code) {
  return code >= 0xD800 && code <= 0xDFFF;
}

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
    if (*code >= 1 && *code <= 0x10FFFF && !isSurrogate(*code)) {
      return Key::character(static_cast<char32_t>(*code));
    }
  }
  return std::nullopt;
}

// The markers of the packed script: bytes that never occur in UTF-8.
constexpr char kExtendedMark = static_cast<char>(0xF8);  // then the scan code
constexpr char kAheadMark = static_cast<char>(0xF9);     // then the key typed ahead
constexpr char kSnapMark = static_cast<char>(0xFB);      // then the length and the name

enum class ItemKind { Key, AheadKey, Snap };

struct Item {
  ItemKind kind;
  Key key;
  std::string_view snap;
  std::size_t end;  // just past the item
};

// The packed item at bytes[pos]; the bytes were written by KeyScript, so they are whole.
Item itemAt(std::string_view bytes, std::size_t pos) {
  if (bytes[pos] == kSnapMark) {
    const auto length = static_cast<unsigned char>(bytes[pos + 1]);
    return {ItemKind::Snap, {}, bytes.substr(pos + 2, length), pos + 2 + length};
  }
  const bool ahead = bytes[pos] == kAheadMark;
  if (ahead) ++pos;
  const ItemKind kind = ahead ? ItemKind::AheadKey : ItemKind::Key;
  if (bytes[pos] == kExtendedMark) {
    return {kind, Key::extendedKey(static_cast<std::uint8_t>(bytes[pos + 1])), {}, pos + 2};
  }
  const std::optional<char32_t> c = decodeUtf8At(bytes, pos);  // moves pos past it
  return {kind, Key::character(c.value_or(0xFFFD)), {}, pos};
}

// Letters, digits, '-', '_' and '.', not starting with '.': a plain file of the folder.
bool hasSnapNameCharacters(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

// The name in braces as a message quotes it: whole up to 64 bytes, a longer one cut to its
// first 60 bytes (on a character's boundary) and its length, so that a name that runs on
// for megabytes still gives a message of one short line.
std::string inBraces(std::string_view name) {
  constexpr std::size_t kWhole = 64;
  constexpr std::size_t kShown = 60;
  if (name.size() <= kWhole) return "{" + std::string(name) + "}";
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return "{" + std::string(name.substr(0, cut)) + "…} (" + std::to_string(name.size()) + " bytes)";
}

std::string atLine(int line) {
  return " en la línea " + std::to_string(line);
}

class Parser {
 public:
  // Most scripts pack into no more bytes than their text (KeyScript.h).
  Parser(std::string_view text, std::optional<ReservedSnapName> reserved)
      : text_(text), reserved_(reserved) {
    script_.reserve(text.size());
  }

  KeyScriptResult run() {
    while (pos_ < text_.size()) {
      // Everything before pos_ is complete: a damaged rest is cut here.
      goodBytes_ = pos_;
      aheadOpenAtGood_ = aheadLine_.has_value();
      const std::optional<char32_t> c = decodeUtf8At(text_, pos_);
      if (!c) return fail("UTF-8 no válido" + atLine(line_));
      if (*c == '\r') continue;
      if (*c == '\n') {
        type(keys::kEnter);
        ++line_;
        continue;
      }
      if (*c == 0) return fail("un carácter NUL no se puede teclear" + atLine(line_));
      if (*c == '{') {
        if (auto error = braces()) return KeyScriptError{std::move(*error)};
        continue;
      }
      type(Key::character(*c));
    }
    goodBytes_ = pos_;
    aheadOpenAtGood_ = aheadLine_.has_value();
    if (aheadLine_) return fail("{ahead} sin cerrar desde la línea " + std::to_string(*aheadLine_));
    return std::move(script_);
  }

  // Where the text was last complete, and whether an {ahead} was open there.
  std::size_t goodBytes() const { return goodBytes_; }
  bool aheadOpenAtGood() const { return aheadOpenAtGood_; }

 private:
  static KeyScriptResult fail(std::string message) { return KeyScriptError{std::move(message)}; }

  void type(Key key) {
    // Only typed ahead with a key to join: {ahead} refuses to open without one.
    if (aheadLine_) {
      script_.typeAhead(key);
    } else {
      script_.type(key);
      anyKey_ = true;
    }
  }

  // Reads the name in braces and acts on it; pos_ is just past the '{'. Returns the error
  // message for a bad name.
  std::optional<std::string> braces() {
    std::string name;
    while (true) {
      if (pos_ >= text_.size()) return "llave sin cerrar" + atLine(line_);
      const std::optional<char32_t> c = decodeUtf8At(text_, pos_);
      if (!c) return "UTF-8 no válido" + atLine(line_);
      if (*c == '}') break;
      if (*c == '\n') return "llave sin cerrar" + atLine(line_);
      appendUtf8(name, *c);
    }

    if (name == "ahead") {
      if (aheadLine_) return "{ahead} dentro de otro {ahead}" + atLine(line_);
      if (!anyKey_) return "{ahead} sin una tecla antes" + atLine(line_);
      aheadLine_ = line_;
      return std::nullopt;
    }
    if (name == "/ahead") {
      if (!aheadLine_) return "{/ahead} sin {ahead}" + atLine(line_);
      aheadLine_.reset();
      return std::nullopt;
    }
    constexpr std::string_view kSnap = "snap";
    if (name == kSnap || name.starts_with("snap ")) {
      const std::string snap = name.size() > kSnap.size() ? name.substr(kSnap.size() + 1) : "";
      if (snap.empty()) return "nombre de captura vacío" + atLine(line_);
      if (reserved_ && reserved_->matches(snap)) {
        return "el nombre de captura " + inBraces(name) + atLine(line_) + " sobrescribiría " +
               std::string(reserved_->file);
      }
      if (!hasSnapNameCharacters(snap)) {
        return "nombre de captura no válido " + inBraces(name) + atLine(line_) +
               ": use letras, cifras, '-', '_' y '.', sin '.' al principio";
      }
      if (snap.size() > kMaxSnapNameBytes) {
        return "nombre de captura demasiado largo" + atLine(line_) + ": " +
               std::to_string(snap.size()) + " bytes, y el máximo es " +
               std::to_string(kMaxSnapNameBytes) + " (NOMBRE.png en 255 bytes)";
      }
      script_.snap(snap);
      return std::nullopt;
    }
    if (const std::optional<Key> key = namedKey(name)) {
      type(*key);
      return std::nullopt;
    }
    if (const auto code = numberAfter(name, "char "); code && isSurrogate(*code)) {
      return inBraces(name) + atLine(line_) +
             " no es un carácter: de 55296 a 57343 (U+D800 a U+DFFF) son mitades de pares "
             "sustitutos de UTF-16";
    }
    return "nombre de tecla desconocido " + inBraces(name) + atLine(line_);
  }

  std::string_view text_;
  std::optional<ReservedSnapName> reserved_;
  std::size_t pos_ = 0;
  std::size_t goodBytes_ = 0;
  bool aheadOpenAtGood_ = false;
  int line_ = 1;
  std::optional<int> aheadLine_;  // the line of the open {ahead}, if one is open
  bool anyKey_ = false;           // a key was typed on its own: {ahead} may open
  KeyScript script_;
};

}  // namespace

bool ReservedSnapName::matches(std::string_view snapName) const {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (snapName.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (lower(snapName[i]) != lower(name[i])) return false;
  }
  return true;
}

bool isValidSnapName(std::string_view name) {
  return hasSnapNameCharacters(name) && name.size() <= kMaxSnapNameBytes;
}

void KeyScript::append(Key key, bool ahead) {
  if (ahead) bytes_ += kAheadMark;
  if (key.extended()) {
    bytes_ += kExtendedMark;
    bytes_ += static_cast<char>(key.scan);
  } else if (key.code > 0x10FFFF || (key.code >= 0xD800 && key.code <= 0xDFFF)) {
    throw std::invalid_argument("a key script holds code points only");
  } else {
    appendUtf8(bytes_, key.code);
  }
}

void KeyScript::snap(std::string_view name) {
  if (name.size() > kMaxSnapNameBytes) throw std::invalid_argument("snap name too long");
  bytes_ += kSnapMark;
  bytes_ += static_cast<char>(name.size());
  bytes_ += name;
}

bool KeyScript::Reader::next() {
  started_ = true;
  snapPos_ = afterKey_;
  for (std::size_t pos = afterKey_; pos < bytes_.size();) {
    const Item item = itemAt(bytes_, pos);
    if (item.kind == ItemKind::Key) {
      keyPos_ = pos;
      key_ = item.key;
      aheadPos_ = afterKey_ = item.end;
      return true;
    }
    pos = item.end;
  }
  keyPos_ = aheadPos_ = afterKey_ = bytes_.size();
  return false;
}

std::optional<std::string_view> KeyScript::Reader::nextSnap() {
  while (snapPos_ < keyPos_) {
    const Item item = itemAt(bytes_, snapPos_);
    snapPos_ = item.end;
    if (item.kind == ItemKind::Snap) return item.snap;
  }
  return std::nullopt;
}

std::optional<Key> KeyScript::Reader::nextAhead() {
  while (started_ && aheadPos_ < bytes_.size()) {
    const Item item = itemAt(bytes_, aheadPos_);
    if (item.kind == ItemKind::Key) break;
    aheadPos_ = item.end;
    if (item.kind == ItemKind::AheadKey) return item.key;
  }
  return std::nullopt;
}

std::vector<ScriptStep> KeyScript::steps() const {
  std::vector<ScriptStep> steps;
  Reader reader(*this);
  while (reader.next()) {
    ScriptStep step{{}, reader.key(), {}};
    while (const auto snap = reader.nextSnap()) step.snaps.emplace_back(*snap);
    while (const auto key = reader.nextAhead()) step.ahead.push_back(*key);
    steps.push_back(std::move(step));
  }
  return steps;
}

std::vector<std::string> KeyScript::finalSnaps() const {
  std::vector<std::string> snaps;
  Reader reader(*this);
  while (reader.next()) {
  }
  while (const auto snap = reader.nextSnap()) snaps.emplace_back(*snap);
  return snaps;
}

KeyScriptResult parseKeyScript(std::string_view text, std::optional<ReservedSnapName> reserved) {
  return Parser(text, reserved).run();
}

KeyScriptPrefix parseKeyScriptPrefix(std::string_view text) {
  Parser parser(text, std::nullopt);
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
  for (const ScriptStep& step : script.steps()) {
    for (const std::string& snap : step.snaps) text += "{snap " + snap + "}";
    text += keyNotation(step.key);
    if (!step.ahead.empty()) {
      text += "{ahead}";
      for (const Key key : step.ahead) text += keyNotation(key);
      text += "{/ahead}";
    }
  }
  for (const std::string& snap : script.finalSnaps()) text += "{snap " + snap + "}";
  return text;
}

}  // namespace cuchilla
