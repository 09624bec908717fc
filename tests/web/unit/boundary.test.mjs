// SPDX-License-Identifier: GPL-3.0-or-later
// The page's one caller of the program (page/boundary.js): the calls held to their
// declarations, the arguments and a picture's bytes handed over in the module's memory and
// that memory given back, the answer read and held to its declaration, over a program
// played here.
//
//   node --test tests/web/unit/
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadScript} from './script.mjs';

// A value of the script's context as one of this one (the same data, this context's
// prototypes), for deepEqual.
const plain = (value) => JSON.parse(JSON.stringify(value));

// The module's memory and the glue's functions over it, with a program answering
// `answer(name, args, bytes)` (a JSON text, or null for "no memory"); the blocks still
// held are counted.
function programOf(answer) {
  const heap = new Uint8Array(1 << 20);
  let top = 8;
  const held = new Set();
  const malloc = (size) => {
    const at = top;
    top += size + 8;
    held.add(at);
    return at;
  };
  const free = (at) => {
    assert.ok(held.delete(at), `freed ${at}, which is not held`);
  };
  const text = (at) => {
    let end = at;
    while (heap[end] !== 0) ++end;
    return new TextDecoder().decode(heap.subarray(at, end));
  };
  const string = (value) => {
    const bytes = new TextEncoder().encode(value);
    const at = malloc(bytes.length + 1);
    heap.set(bytes, at);
    heap[at + bytes.length] = 0;
    return at;
  };
  const calls = [];
  const Module = {
    _malloc: malloc,
    _free: free,
    _cuchilla_call(nameAt, argsAt, bytesAt, length) {
      const call = {name: text(nameAt), args: JSON.parse(text(argsAt)),
                    bytes: bytesAt ? Array.from(heap.subarray(bytesAt, bytesAt + length)) : null};
      calls.push(call);
      const said = answer(call);
      return said === null ? 0 : string(said);
    },
  };
  const context = loadScript('src/page/boundary.js',
                             {Module, HEAPU8: heap, allocateUTF8: string, UTF8ToString: text});
  return {boundary: context.Module.boundary, calls, held};
}

test('a call that does not match its declaration throws, and asks the program nothing', () => {
  const {boundary, calls} = programOf(() => '{"value": null}');
  const picture = new Uint8ClampedArray(4);
  const bitmap = {[Symbol.toStringTag]: 'ImageBitmap', width: 1, height: 1};
  const cases = [
    ['no.such.call', {}, null, /no call no.such.call/],
    ['photos.remove', {}, null, /index is not a number/],
    ['photos.remove', {index: '1'}, null, /index is not a number/],
    ['photos.remove', {index: 1, extra: 2}, null, /no argument extra/],
    ['photos.remove', [], null, /not an object/],
    ['report.report', {record: '{}', origin: 'a.json', options: null}, null, /options is not a object/],
    ['photos.live', {width: 1, height: 1, test: {}}, null, /bytes are missing/],
    ['photos.analyse', {test: {}, kept: [], tone: 1}, null, /tone is not a string/],
    ['photos.analyse', {test: {}, kept: [], shade: 'srgb'}, null, /no argument shade/],
    ['photos.live', {width: 1, height: 1, test: {}}, [1, 2, 3, 4], /bytes are missing/],
    ['run.state', {}, picture, /takes no bytes/],
    ['map.add', {width: 1, height: 1, row: 0, position: 0, knife: 0, reference: false}, picture,
     /rotation is not a number/],
    ['map.add', {width: 1, height: 1, position: 0, knife: 0, rotation: 0, reference: false}, picture,
     /row is not a number/],
    ['map.add', {width: 1, height: 1, row: 0, position: 0, knife: 0, rotation: 0, reference: false}, null,
     /bytes are missing/],
    ['map.map', {}, null, /test is not a object/],
    // A decoded picture goes only where a bitmap is declared, and only a bitmap goes there.
    ['map.picture', {position: 0, knife: 0, rotation: 0, reference: false}, picture, /bytes are missing/],
    ['map.picture', {position: 0, knife: 0, rotation: 0, reference: false}, null, /bytes are missing/],
    ['map.add', {width: 1, height: 1, row: 0, position: 0, knife: 0, rotation: 0, reference: false}, bitmap,
     /bytes are missing/],
    ['run.state', {}, bitmap, /takes no bytes/],
  ];
  for (const [name, args, bytes, fault] of cases) {
    assert.throws(() => boundary.answerHere(name, args, bytes), fault, `${name} ${JSON.stringify(args)}`);
  }
  assert.deepEqual(calls, []);
  assert.equal(boundary.check('map.picture', {position: 0, knife: 0, rotation: 0, reference: false}, bitmap).at,
               'map');
});

test('the arguments and the bytes reach the program; every block is given back', () => {
  const {boundary, calls, held} = programOf(() => '{"value": {"pictures": 1, "reference": false}}');
  const bytes = new Uint8ClampedArray([1, 2, 3, 250, 4, 5, 6, 255]);
  const args = {width: 2, height: 1, name: 'p01 ñ.jpg', position: -0.25, reference: false};
  assert.deepEqual(plain(boundary.answerHere('photos.add', args, bytes)), {value: {pictures: 1, reference: false}});
  assert.deepEqual(plain(calls), [{name: 'photos.add', args, bytes: Array.from(bytes)}]);
  assert.equal(held.size, 0);
});

test('the answer: a value of a declared type, or a refusal with its message', () => {
  const cases = [
    // [what the program says, the answer, or the fault it is]
    ['{"value": "texto ñ"}', {value: 'texto ñ'}],
    ['{"refusal": {"message": "zona 3: …", "kind": "all-before", "zone": 3}}',
     {refusal: {message: 'zona 3: …', kind: 'all-before', zone: 3}}],
    [null, {refusal: {message: 'out of memory', kind: 'no-memory'}}],
    ['{"value": 3}', /answered a number/],
    ['{"value": null}', /answered a null/],
    ['{"refusal": {"kind": "x"}}', /refused without a message/],
    ['{}', /gave no answer/],
  ];
  for (const [said, wanted] of cases) {
    const {boundary, held} = programOf(() => said);
    if (wanted instanceof RegExp) {
      assert.throws(() => boundary.answerHere('run.screen-text', {}), wanted, said);
    } else {
      assert.deepEqual(plain(boundary.answerHere('run.screen-text', {})), wanted, said);
    }
    assert.equal(held.size, 0, `${said}: blocks left held`);
  }
});

test('without a page (the worker), every call is answered here, as a promise', async () => {
  const {boundary, calls} = programOf(({name}) => (name === 'photos.clear' ? '{"value": null}'
                                                                            : '{"value": {"disc": 1}}'));
  assert.equal(boundary.inPage, false);
  assert.deepEqual(plain(await boundary.call('photos.clear')), {value: null});
  assert.deepEqual(plain(await boundary.call('photos.analyse', {test: {edges: [1]}, kept: []})), {value: {disc: 1}});
  assert.deepEqual(plain(await boundary.call('photos.analyse', {test: {edges: [1]}, kept: [], tone: 'auto'})),
                   {value: {disc: 1}});
  // A call that does not match its declaration throws at once, as answerHere does.
  assert.throws(() => boundary.call('photos.analyse', {}), /test is not a object/);
  assert.deepEqual(calls.map((c) => c.name), ['photos.clear', 'photos.analyse', 'photos.analyse']);
});
