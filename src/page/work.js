// SPDX-License-Identifier: GPL-3.0-or-later
// The page's worker: the report and the analysis of pictures off the page's main thread,
// so that a long analysis never holds up the keys, the screens or the live view. It runs
// another instance of the program's module (the same cuchilla.js and cuchilla.wasm the
// page has, from the same cache), whose main runs no program here; each message is one
// call of the page's boundary ({id, name, args, bytes}, boundary.js), answered in order
// with {id, answer}. The map's calls (map.*) go to the map module, cuchilla-map.js, loaded
// at the first of them and told the page's language (map.picture, a decoded picture, is
// read there too, one at a time); a map tells its progress as {id, progress} before its
// answer.
'use strict';

importScripts('cuchilla.js');

let language = null;  // the page.language call's arguments, for the map module
let mapModule = null;  // a promise of the map module's instance
let mapCall = 0;  // the id of the map's call in progress

function mapped() {
  if (mapModule === null) {
    importScripts('cuchilla-map.js');
    mapModule = CuchillaMap().then(function (map) {
      map.mapProgress = function (done) { self.postMessage({id: mapCall, progress: done}); };
      if (language) map.boundary.answerHere('page.language', language, null);
      return map;
    });
  }
  return mapModule;
}

let queue = Promise.resolve();  // the calls answered one after another, in order
self.addEventListener('message', function (event) {
  const {id, name, args, bytes} = event.data;
  if (name === 'page.language') language = args;
  queue = queue.then(function () {
    return name.startsWith('map.') ? mapped() : Module.boundary.whenReady.then(() => Module);
  }).then(function (module) {
    mapCall = id;
    // A picture's reading (map-picture.js) is answered once its last strip is in.
    return name === 'map.picture' ? module.addPicture(bytes, args) : module.boundary.answerHere(name, args, bytes);
  }, function (error) {
    return {refusal: {message: 'the map could not be loaded: ' + String(error)}};
  }).catch(function (error) {
    return {refusal: {message: String(error && error.message ? error.message : error)}};
  }).then(function (answer) {
    self.postMessage({id: id, answer: answer});
  });
});
