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
// journaled and typed again. A snap name is letters, digits, '-', '_' and '.',
// not starting with '.', so that it always names a file inside the output folder.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Key.h"

namespace cuchilla {

// One delivery to the keyboard buffer: the snaps due before it, the key, and the keys
// typed ahead with it.
struct ScriptStep {
  std::vector<std::string> snaps;  // saved, in this order, before the key reaches the buffer
  Key key;
  std::vector<Key> ahead;  // enter the buffer right behind key

  bool operator==(const ScriptStep&) const = default;
};

struct KeyScript {
  std::vector<ScriptStep> steps;
  // Snaps written after the last key (or inside the last {ahead} group): saved when the
  // program waits once the script has run out.
  std::vector<std::string> finalSnaps;

  bool operator==(const KeyScript&) const = default;
};

struct KeyScriptError {
  std::string message;  // e.g. "unknown key name {Foo} at line 3"
};

using KeyScriptResult = std::variant<KeyScript, KeyScriptError>;

// Parses the text of a key script. A bad script yields the error and no script.
KeyScriptResult parseKeyScript(std::string_view text);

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
// must not be the tone log's.
bool isValidSnapName(std::string_view name);

}  // namespace cuchilla
