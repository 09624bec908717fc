// SPDX-License-Identifier: GPL-3.0-or-later
// The page's one caller of the program (Boundary.h is the program's side), bundled in front
// of Emscripten's glue before the device's and the shell's scripts, in the page and in its
// worker (work.js) alike: of the document it reads only the page's language, where there is one.
//
// Every call is declared below: where it is answered, the types of its arguments (and of
// those it may be given, `optional`), whether
// it hands over a picture's bytes, and the types its value may have. Module.boundary.call
// checks a call against its declaration (a call that does not match is the page's own
// fault, and throws), and gives a promise of {value} or {refusal: {message, ...details}}.
// The bytes of a call answered in the worker are the worker's from then on.
// The run's own calls are answered at once by the module on the page's main thread; the
// report's and the analysis' (`work`) by the page's worker, another instance of the same
// module, so that a long analysis never holds up the keys or the live view; the map's
// (`map`) by the map module (cuchilla-map.js), which the worker loads at the first of them.
// A call in the worker may tell its progress (0 to 1) as it goes, to the caller's
// `onProgress`.
Module.boundary = (function () {
  'use strict';

  // (No object spread here: the build's optimizer of the glue does not read it.)
  const CALLS = {
    'run.state': {at: 'program', arguments: {}, value: ['object']},
    'run.screen-text': {at: 'program', arguments: {}, value: ['string']},
    'run.record': {at: 'program', arguments: {}, value: ['object', 'null']},
    'run.journal': {at: 'program', arguments: {}, value: ['object', 'null']},
    'run.time-name': {at: 'program', arguments: {}, value: ['string']},
    'run.test': {at: 'program', arguments: {}, value: ['object', 'null']},
    'run.journals': {at: 'program', arguments: {}, value: ['array']},
    'run.journal-keys': {at: 'program', arguments: {name: 'string'}, value: ['object', 'null']},
    'run.offer-journal': {at: 'program', arguments: {name: 'string'}, value: ['boolean']},
    'page.language': {at: 'work', arguments: {language: 'string'}, value: ['null']},
    'page.texts': {at: 'program', arguments: {msgids: 'array'}, value: ['object']},
    'report.report': {at: 'work', arguments: {record: 'string', origin: 'string', options: 'object'},
                      value: ['object']},
    'report.mask': {at: 'work',
                    arguments: {record: 'string', origin: 'string', options: 'object', paper: 'string'},
                    value: ['object']},
    'photos.add': {at: 'work', arguments: {width: 'number', height: 'number', name: 'string', position: 'number',
                               reference: 'boolean'},
                   optional: {tone: 'string'}, bytes: true, value: ['object']},
    'photos.remove': {at: 'work', arguments: {index: 'number'}, value: ['null']},
    'photos.clear': {at: 'work', arguments: {}, value: ['null']},
    'photos.analyse': {at: 'work', arguments: {test: 'object', kept: 'array'}, optional: {tone: 'string'},
                       value: ['object']},
    'photos.live': {at: 'work', arguments: {width: 'number', height: 'number', test: 'object'},
                    optional: {tone: 'string'}, bytes: true, value: ['object']},
    'map.add': {at: 'map', arguments: {width: 'number', height: 'number', row: 'number', position: 'number',
                                       knife: 'number', rotation: 'number', reference: 'boolean'},
                optional: {tone: 'string'}, bytes: true, value: ['object']},
    'map.picture': {at: 'map', arguments: {position: 'number', knife: 'number', rotation: 'number', reference: 'boolean'},
                    optional: {tone: 'string'}, bytes: 'bitmap', value: ['object']},
    'map.clear': {at: 'map', arguments: {}, value: ['object']},
    'map.map': {at: 'map', arguments: {test: 'object'}, value: ['object']},
  };

  function typeOf(value) {
    if (value === null) return 'null';
    return Array.isArray(value) ? 'array' : typeof value;
  }

  // A picture's bytes: 8-bit samples (a canvas's, or copied from one); or, declared
  // 'bitmap', the decoded picture itself (an ImageBitmap, which the worker reads and closes).
  function isBytes(value, bitmap) {
    const kind = Object.prototype.toString.call(value).slice(8, -1);
    return bitmap ? kind === 'ImageBitmap' : kind === 'Uint8Array' || kind === 'Uint8ClampedArray';
  }

  // The declaration of call `name` once its arguments and bytes are seen to match it.
  function check(name, args, bytes) {
    if (!Object.prototype.hasOwnProperty.call(CALLS, name)) throw new TypeError('no call ' + name);
    const declared = CALLS[name];
    if (typeOf(args) !== 'object') throw new TypeError(name + ': the arguments are not an object');
    for (const key of Object.keys(declared.arguments)) {
      if (typeOf(args[key]) !== declared.arguments[key]) {
        throw new TypeError(name + ': ' + key + ' is not a ' + declared.arguments[key]);
      }
    }
    const optional = declared.optional || {};
    for (const key of Object.keys(args)) {
      if (key in optional) {
        if (typeOf(args[key]) !== optional[key]) throw new TypeError(name + ': ' + key + ' is not a ' + optional[key]);
      } else if (!(key in declared.arguments)) {
        throw new TypeError(name + ': no argument ' + key);
      }
    }
    if (declared.bytes ? !isBytes(bytes, declared.bytes === 'bitmap') : Boolean(bytes)) {
      throw new TypeError(name + (declared.bytes ? ': the bytes are missing' : ': takes no bytes'));
    }
    return declared;
  }

  // The answer's value checked against its declaration.
  function checked(name, declared, answer) {
    if (typeOf(answer) !== 'object' || !('value' in answer || 'refusal' in answer)) {
      throw new TypeError(name + ': the program gave no answer');
    }
    if ('value' in answer && !declared.value.includes(typeOf(answer.value))) {
      throw new TypeError(name + ': the program answered a ' + typeOf(answer.value));
    }
    if ('refusal' in answer && typeof answer.refusal.message !== 'string') {
      throw new TypeError(name + ': the program refused without a message');
    }
    return answer;
  }

  // Calls `name` in this instance of the module, at once: {value} or {refusal}.
  function answerHere(name, args, bytes) {
    const declared = check(name, args, bytes);
    const held = [];
    try {
      const nameAt = allocateUTF8(name);
      held.push(nameAt);
      const argsAt = allocateUTF8(JSON.stringify(args));
      held.push(argsAt);
      let bytesAt = 0;
      if (bytes) {
        bytesAt = Module['_malloc'](bytes.length);
        if (bytesAt === 0) return {refusal: {message: 'out of memory', kind: 'no-memory'}};
        held.push(bytesAt);
        HEAPU8.set(bytes, bytesAt);
      }
      const answerAt = Module['_cuchilla_call'](nameAt, argsAt, bytesAt, bytes ? bytes.length : 0);
      if (answerAt === 0) return {refusal: {message: 'out of memory', kind: 'no-memory'}};
      held.push(answerAt);
      return checked(name, declared, JSON.parse(UTF8ToString(answerAt)));
    } finally {
      held.forEach(function (at) { Module['_free'](at); });
    }
  }

  // --- the worker ----------------------------------------------------------------------

  let worker = null;      // started at the first call of the work
  let nextId = 1;
  const waiting = new Map();  // id: the promise's resolve
  const progress = new Map();  // id: the caller's onProgress

  function startWorker() {
    worker = new Worker('work.js');
    worker.addEventListener('message', function (event) {
      if ('progress' in event.data) {
        const told = progress.get(event.data.id);
        if (told) told(event.data.progress);
        return;
      }
      progress.delete(event.data.id);
      const resolve = waiting.get(event.data.id);
      waiting.delete(event.data.id);
      if (resolve) resolve(event.data.answer);
    });
    // First of all, the page's language, which the worker's messages follow. (Not in the
    // worker's address: the service worker answers it from its cache whatever the query.)
    worker.postMessage({id: nextId++, name: 'page.language', args: {language: language}, bytes: null});
    // A worker that cannot start (no script, no memory) refuses what was asked of it.
    worker.addEventListener('error', function (event) {
      event.preventDefault();
      const message = 'the work off the page could not start: ' + (event.message || 'error');
      for (const resolve of waiting.values()) resolve({refusal: {message: message}});
      waiting.clear();
      worker = null;
    });
  }

  function answerInWorker(name, args, bytes, onProgress) {
    if (worker === null) startWorker();
    const id = nextId++;
    if (onProgress) progress.set(id, onProgress);
    return new Promise(function (resolve) {
      waiting.set(id, resolve);
      // A picture's bytes are handed over whole (transferred, not copied: a 12-megapixel
      // picture's 48 MB would hold up the page's main thread), and so are the caller's no
      // more, as is a bitmap; the bytes of a view into a larger buffer are copied.
      const whole = bytes !== null && bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
      worker.postMessage({id: id, name: name, args: args, bytes: bytes},
                         CALLS[name].bytes === 'bitmap' ? [bytes] : whole ? [bytes.buffer] : []);
    });
  }

  // The one caller: a promise of {value} or {refusal: {message, ...}}.
  function call(name, args, bytes, onProgress) {
    const declared = check(name, args || {}, bytes || null);
    if (declared.at !== 'program' && inPage && typeof Worker === 'function') {
      return answerInWorker(name, args || {}, bytes || null, onProgress).then(function (answer) {
        return checked(name, declared, answer);
      });
    }
    return new Promise(function (resolve) { resolve(answerHere(name, args || {}, bytes || null)); });
  }

  // In the page's worker, the calls come as messages (work.js); the module's main, which
  // runs no program there, says when they can be answered (PageMain.cpp).
  const inPage = typeof document !== 'undefined';
  // The page's language (index.html's head chose it), which the program's messages follow;
  // the worker is told it by its first call.
  const language = inPage ? document.documentElement.lang : 'en';
  let ready = null;
  const readyNow = new Promise(function (resolve) { ready = resolve; });

  return {CALLS: CALLS, check: check, call: call, answerHere: answerHere, inPage: inPage,
          language: language,
          ready: function () { ready(); }, whenReady: readyNow};
})();
