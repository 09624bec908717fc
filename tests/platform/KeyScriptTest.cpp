#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>

#include "platform/KeyScript.h"

namespace cuchilla {
namespace {

using namespace std::string_literals;

// A readable form of a parsed script: one token per step, "@name" for a snap due before
// the step's key, the keys typed ahead in parentheses after it; the final snaps last.
// Printable ASCII shows as itself, a few control keys by name, other characters as U+XXXX
// and extended keys as their scan code ("x72").
std::string keyText(Key key) {
  if (key.extended()) return "x" + std::to_string(key.scan);
  switch (key.code) {
    case 13:
      return "Enter";
    case 27:
      return "Esc";
    case 8:
      return "BS";
    case 9:
      return "Tab";
    case ' ':
      return "Space";
  }
  if (key.code > ' ' && key.code < 0x7F) return std::string(1, static_cast<char>(key.code));
  char text[16];
  std::snprintf(text, sizeof text, "U+%X", static_cast<unsigned>(key.code));
  return text;
}

std::string describe(const KeyScript& script) {
  std::string out;
  auto token = [&out](const std::string& t) { out += (out.empty() ? "" : " ") + t; };
  for (const ScriptStep& step : script.steps) {
    for (const std::string& snap : step.snaps) token("@" + snap);
    std::string text = keyText(step.key);
    if (!step.ahead.empty()) {
      text += "(";
      for (std::size_t i = 0; i < step.ahead.size(); ++i) {
        text += (i ? " " : "") + keyText(step.ahead[i]);
      }
      text += ")";
    }
    token(text);
  }
  for (const std::string& snap : script.finalSnaps) token("@" + snap);
  return out;
}

struct ParseCase {
  std::string input;
  std::string expected;
};

TEST(KeyScript, ParsesCharactersLinesSnapsAndTypedAheadGroups) {
  const ParseCase cases[] = {
      {"", ""},
      {"ab}", "a b }"},
      {"\t~", "Tab ~"},
      {"1.2\n", "1 . 2 Enter"},
      {"\n\n", "Enter Enter"},
      {"a\r\nb\r", "a Enter b"},
      {"\xC3\xA1 \xC3\xB1\xC2\xAB", "U+E1 Space U+F1 U+AB"},
      {"\xE2\x82\xAC\xF0\x9D\x84\x9E", "U+20AC U+1D11E"},
      {"{lbrace}x}", "{ x }"},
      {"{Enter}{Esc}{Space}", "Enter Esc Space"},
      {"{snap menu}1", "@menu 1"},
      {"{snap a}{snap b}x", "@a @b x"},
      {"1{snap table}", "1 @table"},
      {"{snap v1.2_x-Y}z", "@v1.2_x-Y z"},
      {"a{ahead}bc{/ahead}d", "a(b c) d"},
      {"a{ahead}{Esc}\n{F1}{/ahead}", "a(Esc Enter x59)"},
      {"a{ahead}{/ahead}b", "a b"},
      // The second group follows the last key typed ahead, so it joins the same delivery.
      {"a{ahead}b{/ahead}{ahead}c{/ahead}", "a(b c)"},
      // A snap inside a group or after its key comes after the delivery: the next one.
      {"a{ahead}b{snap s}{/ahead}c", "a(b) @s c"},
      {"a{snap s}{ahead}b{/ahead}", "a(b) @s"},
  };
  for (const ParseCase& c : cases) {
    const KeyScriptResult result = parseKeyScript(c.input);
    const auto* script = std::get_if<KeyScript>(&result);
    ASSERT_NE(script, nullptr) << "input: " << c.input
                               << "\nerror: " << std::get<KeyScriptError>(result).message;
    EXPECT_EQ(describe(*script), c.expected) << "input: " << c.input;
  }
}

TEST(KeyScript, EveryNamedKeyHasItsCode) {
  const struct {
    std::string name;
    Key key;
  } cases[] = {
      {"Enter", Key::character(13)},    {"Esc", Key::character(27)},
      {"Backspace", Key::character(8)}, {"Tab", Key::character(9)},
      {"Space", Key::character(32)},    {"lbrace", Key::character('{')},
      {"Up", Key::extendedKey(72)},     {"Down", Key::extendedKey(80)},
      {"Left", Key::extendedKey(75)},   {"Right", Key::extendedKey(77)},
      {"Home", Key::extendedKey(71)},   {"End", Key::extendedKey(79)},
      {"PgUp", Key::extendedKey(73)},   {"PgDn", Key::extendedKey(81)},
      {"Ins", Key::extendedKey(82)},    {"Del", Key::extendedKey(83)},
      {"F1", Key::extendedKey(59)},     {"F2", Key::extendedKey(60)},
      {"F3", Key::extendedKey(61)},     {"F4", Key::extendedKey(62)},
      {"F5", Key::extendedKey(63)},     {"F6", Key::extendedKey(64)},
      {"F7", Key::extendedKey(65)},     {"F8", Key::extendedKey(66)},
      {"F9", Key::extendedKey(67)},     {"F10", Key::extendedKey(68)},
      {"F11", Key::extendedKey(133)},   {"F12", Key::extendedKey(134)},
  };
  for (const auto& c : cases) {
    const KeyScriptResult result = parseKeyScript("{" + c.name + "}");
    const auto* script = std::get_if<KeyScript>(&result);
    ASSERT_NE(script, nullptr) << c.name;
    ASSERT_EQ(script->steps.size(), 1u) << c.name;
    EXPECT_EQ(script->steps[0].key, c.key) << c.name;
    EXPECT_TRUE(script->steps[0].snaps.empty() && script->steps[0].ahead.empty()) << c.name;
  }
}

TEST(KeyScript, RefusesABadScriptWithAMessage) {
  const ParseCase cases[] = {
      {"ab\n{Foo}", "unknown key name {Foo} at line 2"},
      {"{enter}", "unknown key name {enter} at line 1"},
      {"{F13}", "unknown key name {F13} at line 1"},
      {"{}", "unknown key name {} at line 1"},
      {"{snapshot}", "unknown key name {snapshot} at line 1"},
      {"\n\nx{Enter", "unclosed brace at line 3"},
      {"{Enter\n}", "unclosed brace at line 1"},
      {"\xC3", "invalid UTF-8 at line 1"},
      {"a\n\xC3\xA1\xFF", "invalid UTF-8 at line 2"},
      {"\x80", "invalid UTF-8 at line 1"},
      {"\xC0\xAF", "invalid UTF-8 at line 1"},          // overlong '/'
      {"\xED\xA0\x80", "invalid UTF-8 at line 1"},      // a surrogate
      {"\xF4\x90\x80\x80", "invalid UTF-8 at line 1"},  // above U+10FFFF
      {"{snap \xC3}", "invalid UTF-8 at line 1"},
      {"a\0b"s, "a NUL character cannot be typed at line 1"},
      {"{ahead}a{/ahead}", "{ahead} with no key before it at line 1"},
      {"{snap s}{ahead}a{/ahead}", "{ahead} with no key before it at line 1"},
      {"a{ahead}b{ahead}", "nested {ahead} at line 1"},
      {"a{ahead}b\nc", "unclosed {ahead} from line 1"},
      {"a\n{/ahead}", "{/ahead} without {ahead} at line 2"},
      {"a{ahead}b{/ahead}{/ahead}", "{/ahead} without {ahead} at line 1"},
      {"{snap}", "empty snap name at line 1"},
      {"{snap }", "empty snap name at line 1"},
      {"{snap tones}", "snap name {snap tones} at line 1 would overwrite the tone log"},
      {"{snap TONES}", "snap name {snap TONES} at line 1 would overwrite the tone log"},
      {"{scan 0}", "unknown key name {scan 0} at line 1"},
      {"{scan 256}", "unknown key name {scan 256} at line 1"},
      {"{scan -1}", "unknown key name {scan -1} at line 1"},
      {"{scan }", "unknown key name {scan } at line 1"},
      {"{char 0}", "unknown key name {char 0} at line 1"},
      {"{char 1114112}", "unknown key name {char 1114112} at line 1"},
      {"{char 12345678}", "unknown key name {char 12345678} at line 1"},
  };
  for (const ParseCase& c : cases) {
    const KeyScriptResult result = parseKeyScript(c.input);
    const auto* error = std::get_if<KeyScriptError>(&result);
    ASSERT_NE(error, nullptr) << "input: " << c.input;
    EXPECT_EQ(error->message, c.expected) << "input: " << c.input;
  }
}

TEST(KeyScript, RefusesSnapNamesThatCouldLeaveTheOutputFolder) {
  const std::string names[] = {"../x",    "..",  "a/b", "/tmp/x", "a\\b",
                               ".hidden", "a b", " a",  "x:y",    "\xC3\xA1"};
  for (const std::string& name : names) {
    EXPECT_FALSE(isValidSnapName(name)) << name;
    const KeyScriptResult result = parseKeyScript("{snap " + name + "}x");
    const auto* error = std::get_if<KeyScriptError>(&result);
    ASSERT_NE(error, nullptr) << name;
    EXPECT_EQ(error->message, "invalid snap name {snap " + name +
                                  "} at line 1: use letters, digits, '-', '_' and '.', "
                                  "not starting with '.'");
  }
  for (const std::string name : {"a", "graph-prompt", "menu_2", "v1.2", "a..b", "Z9"}) {
    EXPECT_TRUE(isValidSnapName(name)) << name;
  }
}

// The journal writes each key in the notation; every key a keyboard gives must read back
// as itself.
TEST(KeyScript, EveryKeyIsWrittenInTheNotationAndReadsBack) {
  struct NotationCase {
    Key key;
    std::string text;
  };
  const NotationCase cases[] = {
      {Key::character('5'), "5"},
      {Key::character(U'é'), "é"},
      {Key::character(U'Å'), "Å"},
      {keys::kSpace, " "},
      {keys::kEnter, "\n"},
      {keys::kEsc, "{Esc}"},
      {keys::kBackspace, "{Backspace}"},
      {keys::kTab, "{Tab}"},
      {Key::character('{'), "{lbrace}"},
      {Key::character('}'), "}"},
      {Key::extendedKey(keys::kScanUp), "{Up}"},
      {keys::functionKey(11), "{F11}"},
      {Key::extendedKey(keys::kScanPrintScreen), "{scan 55}"},
      {Key::extendedKey(255), "{scan 255}"},
      {Key::character(1), "{char 1}"},
      {Key::character(10), "{char 10}"},  // a line feed is not Enter
      {Key::character(0x7F), "{char 127}"},
  };
  for (const NotationCase& c : cases) {
    EXPECT_EQ(keyNotation(c.key), c.text);
    const KeyScriptResult result = parseKeyScript(c.text);
    const auto* script = std::get_if<KeyScript>(&result);
    ASSERT_NE(script, nullptr) << c.text;
    ASSERT_EQ(script->steps.size(), 1u) << c.text;
    EXPECT_EQ(script->steps[0].key, c.key) << c.text;
  }
}

TEST(KeyScript, AWholeScriptIsWrittenSoThatItParsesBackTheSame) {
  for (const std::string text :
       {"\n200\n{snap a}1{ahead}x{Esc}{/ahead}{snap b}{snap c}{F5}{lbrace}é{snap end}",
        "{snap only}", "", "a{ahead}{/ahead}b"}) {
    const KeyScriptResult parsed = parseKeyScript(text);
    const auto* script = std::get_if<KeyScript>(&parsed);
    ASSERT_NE(script, nullptr) << text;
    const KeyScriptResult again = parseKeyScript(formatKeyScript(*script));
    const auto* reparsed = std::get_if<KeyScript>(&again);
    ASSERT_NE(reparsed, nullptr) << formatKeyScript(*script);
    EXPECT_EQ(*reparsed, *script) << formatKeyScript(*script);
  }
}

// A journal cut by a crash or damaged on the disk is read up to its last complete key.
TEST(KeyScript, ADamagedScriptIsReadUpToItsLastCompleteKey) {
  struct PrefixCase {
    std::string input;
    std::string validText;
    std::string keys;    // describe() of the script read
    std::string damage;  // empty: none
  };
  const PrefixCase cases[] = {
      {"12\n3", "12\n3", "1 2 Enter 3", ""},
      {"12\n{Back", "12\n", "1 2 Enter", "unclosed brace at line 2"},
      {"12{Backspace}3{Ent", "12{Backspace}3", "1 2 BS 3", "unclosed brace at line 1"},
      {"1\n\xC3", "1\n", "1 Enter", "invalid UTF-8 at line 2"},
      {"1\n\xFF\xFE"
       "2\n",
       "1\n", "1 Enter", "invalid UTF-8 at line 2"},
      {"3\n{ahead}x{/ah", "3\n{ahead}x{/ahead}", "3 Enter(x)", "unclosed brace at line 2"},
      {"3\n{ahead}x", "3\n{ahead}x{/ahead}", "3 Enter(x)", "unclosed {ahead} from line 2"},
      {"3\n{aheÅ", "3\n", "3 Enter", "unclosed brace at line 2"},
      {"{Fo", "", "", "unclosed brace at line 1"},
  };
  for (const PrefixCase& c : cases) {
    const KeyScriptPrefix prefix = parseKeyScriptPrefix(c.input);
    EXPECT_EQ(prefix.validText, c.validText) << c.input;
    EXPECT_EQ(describe(prefix.script), c.keys) << c.input;
    EXPECT_EQ(prefix.damage ? prefix.damage->message : "", c.damage) << c.input;
    // The text kept is itself a whole script.
    EXPECT_TRUE(std::holds_alternative<KeyScript>(parseKeyScript(prefix.validText))) << c.input;
  }
}

TEST(KeyScript, ParsesTheWorkedExample) {
  const std::string text =
      "\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n"
      "{snap menu}1{snap table}x2{snap graph}x{snap graph-prompt}\n"
      "{snap menu-again}5\n";
  const KeyScriptResult result = parseKeyScript(text);
  const auto* script = std::get_if<KeyScript>(&result);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(describe(*script),
            "Enter 2 0 0 Enter 1 0 0 0 Enter 3 Enter - 1 Enter 4 0 Enter 7 0 Enter 1 0 0 Enter "
            "0 Enter 1 . 2 Enter 2 . 6 Enter Enter @menu 1 @table x 2 @graph x @graph-prompt "
            "Enter @menu-again 5 Enter");
}

}  // namespace
}  // namespace cuchilla
