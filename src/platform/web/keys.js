// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of the page's device (device.js): which key of the program a browser's key
// event stands for. A key crosses to the program (WebDevice.cpp) as its code point, or as
// EXTENDED + its scan code for a key without a character. Bundled in front of Emscripten's
// glue before device.js; it touches nothing of the page, so that its unit tests
// (tests/web/unit/) load it as it is.
Module.keys = (function () {
  'use strict';

  const EXTENDED = 0x110000;

  const NAMED_KEYS = {
    Enter: 13, Backspace: 8, Escape: 27, Tab: 9,
    ArrowUp: EXTENDED + 72, ArrowDown: EXTENDED + 80, ArrowLeft: EXTENDED + 75,
    ArrowRight: EXTENDED + 77, Home: EXTENDED + 71, End: EXTENDED + 79,
    PageUp: EXTENDED + 73, PageDown: EXTENDED + 81, Insert: EXTENDED + 82, Delete: EXTENDED + 83,
    F1: EXTENDED + 59, F2: EXTENDED + 60, F3: EXTENDED + 61, F4: EXTENDED + 62, F5: EXTENDED + 63,
    F6: EXTENDED + 64, F7: EXTENDED + 65, F8: EXTENDED + 66, F9: EXTENDED + 67, F10: EXTENDED + 68,
    F12: EXTENDED + 134,
  };

  // The key a KeyboardEvent.key name stands for, or undefined for one that is not the
  // program's (a modifier alone, a dead key).
  function keyNamed(name) {
    if (Object.prototype.hasOwnProperty.call(NAMED_KEYS, name)) return NAMED_KEYS[name];
    const characters = Array.from(name);
    if (characters.length !== 1) return undefined;
    const code = characters[0].codePointAt(0);
    return code >= 32 ? code : undefined;
  }

  // The key a key event stands for, or undefined for one that is not the program's (see
  // keyNamed, and a shortcut with Ctrl, Alt or Meta).
  function keyOf(event) {
    const altGr = event.getModifierState && event.getModifierState('AltGraph');
    const shortcut = (event.ctrlKey || event.altKey || event.metaKey) && !altGr;
    return shortcut ? undefined : keyNamed(event.key);
  }

  return {EXTENDED: EXTENDED, keyNamed: keyNamed, keyOf: keyOf};
})();
