// SPDX-License-Identifier: GPL-3.0-or-later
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
  for (const ScriptStep& step : script.steps()) {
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
  for (const std::string& snap : script.finalSnaps()) token("@" + snap);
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
    const std::vector<ScriptStep> steps = script->steps();
    ASSERT_EQ(steps.size(), 1u) << c.name;
    EXPECT_EQ(steps[0].key, c.key) << c.name;
    EXPECT_TRUE(steps[0].snaps.empty() && steps[0].ahead.empty()) << c.name;
  }
}

TEST(KeyScript, RefusesABadScriptWithAMessage) {
  const ParseCase cases[] = {
      {"ab\n{Foo}", "nombre de tecla desconocido {Foo} en la línea 2"},
      {"{enter}", "nombre de tecla desconocido {enter} en la línea 1"},
      {"{F13}", "nombre de tecla desconocido {F13} en la línea 1"},
      {"{}", "nombre de tecla desconocido {} en la línea 1"},
      {"{snapshot}", "nombre de tecla desconocido {snapshot} en la línea 1"},
      {"\n\nx{Enter", "llave sin cerrar en la línea 3"},
      {"{Enter\n}", "llave sin cerrar en la línea 1"},
      {"\xC3", "UTF-8 no válido en la línea 1"},
      {"a\n\xC3\xA1\xFF", "UTF-8 no válido en la línea 2"},
      {"\x80", "UTF-8 no válido en la línea 1"},
      {"\xC0\xAF", "UTF-8 no válido en la línea 1"},          // overlong '/'
      {"\xED\xA0\x80", "UTF-8 no válido en la línea 1"},      // a surrogate
      {"\xF4\x90\x80\x80", "UTF-8 no válido en la línea 1"},  // above U+10FFFF
      {"{snap \xC3}", "UTF-8 no válido en la línea 1"},
      {"a\0b"s, "un carácter NUL no se puede teclear en la línea 1"},
      {"{ahead}a{/ahead}", "{ahead} sin una tecla antes en la línea 1"},
      {"{snap s}{ahead}a{/ahead}", "{ahead} sin una tecla antes en la línea 1"},
      {"a{ahead}b{ahead}", "{ahead} dentro de otro {ahead} en la línea 1"},
      {"a{ahead}b\nc", "{ahead} sin cerrar desde la línea 1"},
      {"a\n{/ahead}", "{/ahead} sin {ahead} en la línea 2"},
      {"a{ahead}b{/ahead}{/ahead}", "{/ahead} sin {ahead} en la línea 1"},
      {"{snap}", "nombre de captura vacío en la línea 1"},
      {"{snap }", "nombre de captura vacío en la línea 1"},
      // A long name is quoted cut short, on a character's boundary, with its length.
      {"{" + std::string(59, 'k') + "\xC3\xA1" + std::string(100, 'k') + "}",
       "nombre de tecla desconocido {" + std::string(59, 'k') + "…} (161 bytes) en la línea 1"},
      {"{snap " + std::string(64, 'a') + "/}",
       "nombre de captura no válido {snap " + std::string(55, 'a') +
           "…} (70 bytes) en la línea 1: use letras, cifras, '-', '_' y '.', sin '.' al principio"},
      // NAME.png must fit the 255 bytes of a file name: 251 bytes at most.
      {"x\n{snap " + std::string(252, 'n') + "}",
       "nombre de captura demasiado largo en la línea 2: 252 bytes, y el máximo es 251 "
       "(NOMBRE.png en 255 bytes)"},
      {"{snap " + std::string(4000, 'n') + "}",
       "nombre de captura demasiado largo en la línea 1: 4000 bytes, y el máximo es 251 "
       "(NOMBRE.png en 255 bytes)"},
      {"{scan 0}", "nombre de tecla desconocido {scan 0} en la línea 1"},
      {"{scan 256}", "nombre de tecla desconocido {scan 256} en la línea 1"},
      {"{scan -1}", "nombre de tecla desconocido {scan -1} en la línea 1"},
      {"{scan }", "nombre de tecla desconocido {scan } en la línea 1"},
      {"{char 0}", "nombre de tecla desconocido {char 0} en la línea 1"},
      {"{char 1114112}", "nombre de tecla desconocido {char 1114112} en la línea 1"},
      {"{char 12345678}", "nombre de tecla desconocido {char 12345678} en la línea 1"},
      // The surrogates, first and last: UTF-16's halves, no characters to type.
      {"{char 55296}",
       "{char 55296} en la línea 1 no es un carácter: de 55296 a 57343 (U+D800 a U+DFFF) son "
       "mitades de pares sustitutos de UTF-16"},
      {"a\n{ahead}{char 57343}{/ahead}",
       "{char 57343} en la línea 2 no es un carácter: de 55296 a 57343 (U+D800 a U+DFFF) son "
       "mitades de pares sustitutos de UTF-16"},
  };
  for (const ParseCase& c : cases) {
    const KeyScriptResult result = parseKeyScript(c.input);
    const auto* error = std::get_if<KeyScriptError>(&result);
    ASSERT_NE(error, nullptr) << "input: " << c.input;
    EXPECT_EQ(error->message, c.expected) << "input: " << c.input;
  }
}

// A device may keep a snap name for a file of its own: that name is refused in any case,
// with the file it would overwrite; other names, and the name where no device keeps it,
// are plain snaps.
TEST(KeyScript, RefusesTheSnapNameTheDeviceKeeps) {
  const ReservedSnapName kept{"log", "el registro"};
  for (const std::string name : {"log", "LOG", "lOg"}) {
    const KeyScriptResult result = parseKeyScript("a\n\n{snap " + name + "}b", kept);
    const auto* error = std::get_if<KeyScriptError>(&result);
    ASSERT_NE(error, nullptr) << name;
    EXPECT_EQ(error->message,
              "el nombre de captura {snap " + name + "} en la línea 3 sobrescribiría el registro");
    EXPECT_TRUE(std::holds_alternative<KeyScript>(parseKeyScript("{snap " + name + "}b"))) << name;
  }
  for (const std::string name : {"logs", "lo", "log.txt", "x"}) {
    EXPECT_TRUE(std::holds_alternative<KeyScript>(parseKeyScript("{snap " + name + "}b", kept)))
        << name;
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
    EXPECT_EQ(error->message, "nombre de captura no válido {snap " + name +
                                  "} en la línea 1: use letras, cifras, '-', '_' y '.', "
                                  "sin '.' al principio");
  }
  for (const std::string name : {"a", "graph-prompt", "menu_2", "v1.2", "a..b", "Z9"}) {
    EXPECT_TRUE(isValidSnapName(name)) << name;
  }
  // The longest name whose NAME.png is one file name, and one byte more.
  EXPECT_TRUE(isValidSnapName(std::string(251, 'a')));
  EXPECT_FALSE(isValidSnapName(std::string(252, 'a')));
  const KeyScriptResult longest = parseKeyScript("{snap " + std::string(251, 'a') + "}x");
  ASSERT_TRUE(std::holds_alternative<KeyScript>(longest));
  EXPECT_EQ(std::get<KeyScript>(longest).steps()[0].snaps[0], std::string(251, 'a'));
}

TEST(KeyScript, TakesAByteOrTwoPerKey) {
  const struct {
    std::string input;
    std::size_t bytes;
  } cases[] = {
      {"", 0},
      {"abc\n", 4},                 // characters and Enter: a byte each
      {"\xC3\xA1\xE2\x82\xAC", 5},  // other characters: their UTF-8 bytes
      {"{Enter}{Esc}{lbrace}", 3},
      {"{F1}{Up}{F12}", 6},          // extended keys: a marker and the scan code
      {"a{ahead}b{F1}{/ahead}", 6},  // typed ahead: a marker more
      {"{snap menu}x", 7},           // a snap: a marker, the length, the name
  };
  for (const auto& c : cases) {
    const KeyScriptResult result = parseKeyScript(c.input);
    ASSERT_TRUE(std::holds_alternative<KeyScript>(result)) << c.input;
    EXPECT_EQ(std::get<KeyScript>(result).packedSize(), c.bytes) << c.input;
  }
  // A script of a million keys costs its text, not a million records.
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "123.45{F1}\n";
  const KeyScriptResult big = parseKeyScript(text);
  ASSERT_TRUE(std::holds_alternative<KeyScript>(big));
  EXPECT_EQ(std::get<KeyScript>(big).packedSize(), 100000u * 9);  // 8 keys, {F1} two bytes
  EXPECT_EQ(std::get<KeyScript>(big).steps().size(), 100000u * 8);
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
    ASSERT_EQ(script->steps().size(), 1u) << c.text;
    EXPECT_EQ(script->steps()[0].key, c.key) << c.text;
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
      {"12\n{Back", "12\n", "1 2 Enter", "llave sin cerrar en la línea 2"},
      {"12{Backspace}3{Ent", "12{Backspace}3", "1 2 BS 3", "llave sin cerrar en la línea 1"},
      {"1\n\xC3", "1\n", "1 Enter", "UTF-8 no válido en la línea 2"},
      {"1\n\xFF\xFE"
       "2\n",
       "1\n", "1 Enter", "UTF-8 no válido en la línea 2"},
      {"3\n{ahead}x{/ah", "3\n{ahead}x{/ahead}", "3 Enter(x)", "llave sin cerrar en la línea 2"},
      {"3\n{ahead}x", "3\n{ahead}x{/ahead}", "3 Enter(x)", "{ahead} sin cerrar desde la línea 2"},
      {"3\n{aheÅ", "3\n", "3 Enter", "llave sin cerrar en la línea 2"},
      {"{Fo", "", "", "llave sin cerrar en la línea 1"},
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
