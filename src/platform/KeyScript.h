// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The key script of a headless run: UTF-8 text in which every character is one key typed.
// A line feed is Enter, a carriage return is ignored, and `{` opens a name in braces:
//
//   {Enter} {Esc} {Backspace} {Tab} {Space} {Up} {Down} {Left} {Right} {Home} {End}
//   {PgUp} {PgDn} {Ins} {Del} {F1}..{F12}   the named key
//   {lbrace}                                a literal '{'
//   {snap NAME}                             save the screen as NAME.txt and NAME.png the
//                                           next time a key is moved into the buffer
//   {ahead} ... {/ahead}                    keys typed ahead: they reach the keyboard
//                                           buffer together with the key before {ahead}
//
// Names are spelled exactly as above. A key with no name and no character of its own (an
// extended key outside the list, a control character) is written {scan N} or {char N}
// with its scan code or code point in decimal, so that any key the keyboard gives can be
// journaled and typed again. A snap name is letters, digits, '-', '_' and '.', not
// starting with '.', so that it always names a file inside the output folder, and at
// most kMaxSnapNameBytes long, so that NAME.png fits in one file name (255 bytes).
//
// A parsed script is compact: a byte or two per key (its UTF-8 bytes, or a marker and the
// scan code of an extended key, one byte more for a key typed ahead) and a snap's name,
// never more than twice the bytes of its text, so that a script of millions of keys costs
// about what its text costs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Key.h"

namespace cuchilla {

// The largest key script read, a journal included: 16 MB. Longer input is refused as soon
// as the limit is passed, before anything is parsed or written.
constexpr std::size_t kMaxKeyScriptBytes = 16u << 20;

// The longest snap name: NAME.png within the 255 bytes of a file name.
constexpr std::size_t kMaxSnapNameBytes = 255 - 4;

// One delivery to the keyboard buffer: the snaps due before it, the key, and the keys
// typed ahead with it.
struct ScriptStep {
  std::vector<std::string> snaps;  // saved, in this order, before the key reaches the buffer
  Key key;
  std::vector<Key> ahead;  // enter the buffer right behind key

  bool operator==(const ScriptStep&) const = default;
};

class KeyScript {
 public:
  // Building, in the order of the text (the parser does this). A snap is due before the
  // next key typed on its own; a key typed ahead joins the delivery of the key before it,
  // so one must exist. A key is a character (a code point other than 0, no surrogate) or
  // an extended key.
  void type(Key key) { append(key, false); }
  void typeAhead(Key key) { append(key, true); }
  void snap(std::string_view name);
  // Room for bytes of packed script, so that a long one is not copied as it grows.
  void reserve(std::size_t bytes) { bytes_.reserve(bytes); }

  // Walks the deliveries one after another over the packed script, unpacking nothing
  // ahead of time: its whole state is a few positions.
  class Reader {
   public:
    explicit Reader(const KeyScript& script) : bytes_(script.bytes_) {}
    // Moves to the next delivery; false when the script has run out.
    bool next();
    // The snaps due before the current delivery's key, one per call, in the order of the
    // text; once next() has returned false, the snaps after the last key. Nothing when all
    // of them were taken. The view stays valid while the script lives.
    std::optional<std::string_view> nextSnap();
    // The current delivery's key.
    Key key() const { return key_; }
    // The keys typed ahead with the current key, one per call; nothing when all of them
    // were taken, and before the first delivery.
    std::optional<Key> nextAhead();
    // How far the reader has gone: the packed bytes up to the current key's end, of
    // packedSize().
    std::size_t position() const { return afterKey_; }

   private:
    std::string_view bytes_;
    std::size_t afterKey_ = 0;  // just past the current key: where the next search starts
    std::size_t snapPos_ = 0;   // the snaps of the current delivery lie in [snapPos_, keyPos_)
    std::size_t keyPos_ = 0;
    std::size_t aheadPos_ = 0;  // the keys typed ahead lie from here to the next key's own
    bool started_ = false;
    Key key_;
  };

  // The whole script unpacked, for tests and checks: every delivery, then the final snaps.
  std::vector<ScriptStep> steps() const;
  std::vector<std::string> finalSnaps() const;
  // The bytes the script takes.
  std::size_t packedSize() const { return bytes_.size(); }

  bool operator==(const KeyScript& other) const {
    return steps() == other.steps() && finalSnaps() == other.finalSnaps();
  }

 private:
  void append(Key key, bool ahead);

  // The packed keys and snaps in the order of the text: a character as its UTF-8 bytes, an
  // extended key as a marker byte and its scan code, a key typed ahead after a marker, a
  // snap as a marker, its length in one byte and its name. The markers are bytes that
  // UTF-8 never uses (KeyScript.cpp).
  std::string bytes_;
};

struct KeyScriptError {
  std::string message;  // e.g. "nombre de tecla desconocido {Foo} en la línea 3"
};

using KeyScriptResult = std::variant<KeyScript, KeyScriptError>;

// A snap name that a device keeps for a file of its own (NAME.txt would be that file), and
// what the file is, as the refusal names it: "el nombre de captura {snap NAME} en la línea
// N sobrescribiría FILE".
struct ReservedSnapName {
  std::string_view name;  // refused in any case, for case-blind file systems
  std::string_view file;

  // Whether snapName is this name, without regard to case.
  bool matches(std::string_view snapName) const;
};

// Parses the text of a key script. A bad script yields the error and no script; so does a
// snap of the reserved name, where the device that runs the script gives one.
KeyScriptResult parseKeyScript(std::string_view text,
                               std::optional<ReservedSnapName> reserved = std::nullopt);

// A key script cut short or damaged (a name in braces cut in the middle, bytes that are not
// UTF-8), read up to its last complete key: the script of that text, the text itself as a
// valid key script (an {ahead} left open is closed) and what was wrong with the rest.
struct KeyScriptPrefix {
  KeyScript script;
  std::string validText;
  std::optional<KeyScriptError> damage;  // nothing when the whole text is valid
};
KeyScriptPrefix parseKeyScriptPrefix(std::string_view text);

// The notation of one key: a line feed for Enter, the character itself when it has no name,
// else the name in braces ({Esc}, {F5}, {lbrace}, {Space} is written as ' ').
std::string keyNotation(Key key);

// The text of a whole script, snaps and keys typed ahead included, that parses back to it.
std::string formatKeyScript(const KeyScript& script);

// Whether name may follow "snap ": it must stay a plain file name in the output folder and
// fit one file name with its extension.
bool isValidSnapName(std::string_view name);

}  // namespace cuchilla
