// SPDX-License-Identifier: GPL-3.0-or-later
// The Map view's files, loaded only when the view is first used (map.js, cuchilla-map.js and
// cuchilla-map.wasm), stay within their own budget, and the service worker keeps them for
// use offline. A size check of the built files, not a timed test.
//
//   node tests/web/map-size.test.mjs     (after `cmake --build --preset wasm`)
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';

import {MAP_BROTLI_BUDGET, MAP_FILES, MAP_RAW_BUDGET, pageFiles, pageSizes} from './sizes.mjs';
import {webDir} from './support.mjs';

test('the service worker keeps the map\'s files, and the page does not count them', () => {
  const worker = readFileSync(join(webDir, 'sw.js'), 'utf8');
  for (const name of MAP_FILES) {
    assert.ok(worker.includes(`"${name}"`), `the service worker does not keep ${name}`);
    assert.ok(!pageFiles().includes(name), `${name} is counted in the page's budget`);
  }
});

test('the map\'s files stay within their budget', () => {
  const {files, raw, brotli} = pageSizes(webDir, MAP_FILES);
  const table = files.map((f) => `${f.name}: ${f.raw} raw, ${f.brotli} brotli`).join('\n');
  console.log(`${table}\ntogether: ${raw} raw, ${brotli} brotli`);
  assert.ok(raw <= MAP_RAW_BUDGET, `${raw} bytes raw, over ${MAP_RAW_BUDGET}:\n${table}`);
  assert.ok(brotli <= MAP_BROTLI_BUDGET, `${brotli} bytes brotli, over ${MAP_BROTLI_BUDGET}:\n${table}`);
});
