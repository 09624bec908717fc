// SPDX-License-Identifier: GPL-3.0-or-later
// The page's worker: the report and the analysis of pictures off the page's main thread,
// so that a long analysis never holds up the keys, the screens or the live view. It runs
// another instance of the program's module (the same cuchilla.js and cuchilla.wasm the
// page has, from the same cache), whose main runs no program here; each message is one
// call of the page's boundary ({id, name, args, bytes}, boundary.js), answered in order
// with {id, answer}.
'use strict';

importScripts('cuchilla.js');

self.addEventListener('message', function (event) {
  const {id, name, args, bytes} = event.data;
  Module.boundary.whenReady.then(function () {
    let answer;
    try {
      answer = Module.boundary.answerHere(name, args, bytes);
    } catch (error) {
      answer = {refusal: {message: String(error && error.message ? error.message : error)}};
    }
    self.postMessage({id: id, answer: answer});
  });
});
