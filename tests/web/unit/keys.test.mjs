// SPDX-License-Identifier: GPL-3.0-or-later
// Which key of the program a browser's key event stands for (platform/web/keys.js).
//
//   node --test tests/web/unit/
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadScript} from './script.mjs';

const {keys} = loadScript('src/platform/web/keys.js').Module;
const X = keys.EXTENDED;

test('a key name stands for its character, its control code or its scan code', () => {
  const cases = [
    // [KeyboardEvent.key, the key the program gets]
    ['7', 0x37], ['.', 0x2e], ['-', 0x2d], [' ', 0x20], ['a', 0x61], ['Z', 0x5a],
    ['ñ', 0xf1], ['á', 0xe1], ['€', 0x20ac], ['𝜆', 0x1d706],  // a character beyond 16 bits
    ['Enter', 13], ['Backspace', 8], ['Escape', 27], ['Tab', 9],
    ['ArrowUp', X + 72], ['ArrowDown', X + 80], ['ArrowLeft', X + 75], ['ArrowRight', X + 77],
    ['Home', X + 71], ['End', X + 79], ['PageUp', X + 73], ['PageDown', X + 81],
    ['Insert', X + 82], ['Delete', X + 83], ['F1', X + 59], ['F10', X + 68], ['F12', X + 134],
  ];
  for (const [name, key] of cases) assert.equal(keys.keyNamed(name), key, name);
});

test('a key that is not the program\'s stands for none', () => {
  for (const name of ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Dead', 'F11',
                      'Unidentified', 'ab', '', '\u0007', 'constructor', 'toString']) {
    assert.equal(keys.keyNamed(name), undefined, JSON.stringify(name));
  }
});

test('a shortcut is not the program\'s; AltGr\'s characters are', () => {
  const event = (key, modifiers = {}, altGraph = false) => ({
    key, ctrlKey: false, altKey: false, metaKey: false, ...modifiers,
    getModifierState: (name) => name === 'AltGraph' && altGraph,
  });
  const cases = [
    [event('a'), 0x61],
    [event('a', {ctrlKey: true}), undefined],
    [event('Enter', {altKey: true}), undefined],
    [event('c', {metaKey: true}), undefined],
    // AltGr, which some systems report as Ctrl+Alt as well: the character it types.
    [event('@', {ctrlKey: true, altKey: true}, true), 0x40],
    [event('€', {}, true), 0x20ac],
    [{key: 'x', ctrlKey: false, altKey: false, metaKey: false}, 0x78],  // no getModifierState
  ];
  for (const [e, key] of cases) assert.equal(keys.keyOf(e), key, JSON.stringify(e));
});
