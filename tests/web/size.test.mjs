// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's files stay within their budget: 1 MiB raw and 250 KiB brotli together, as
// built (sizes.mjs says which files count). A size check of the built files, not a timed
// test.
//
//   node tests/web/size.test.mjs     (after `cmake --build --preset wasm`)
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {BROTLI_BUDGET, RAW_BUDGET, pageFiles, pageSizes} from './sizes.mjs';

test('the page counts its module, its glue, its page, its worker and its icons', () => {
  const files = pageFiles();
  for (const name of ['index.html', 'cuchilla.js', 'cuchilla.wasm', 'report.js', 'camera.js', 'work.js', 'sw.js',
                      'manifest.webmanifest', 'icon/cuchilla.svg'])
    assert.ok(files.includes(name), `${name} is not counted`);
  assert.ok(files.some((name) => name.endsWith('.png')), 'no PNG icon is counted');
  assert.ok(!files.some((name) => name.startsWith('guide')), 'the guide is counted');
});

test('the page stays within 1 MiB raw and 250 KiB brotli', () => {
  const {files, raw, brotli} = pageSizes();
  const table = files.map((f) => `${f.name}: ${f.raw} raw, ${f.brotli} brotli`).join('\n');
  assert.ok(raw <= RAW_BUDGET, `${raw} bytes raw, over ${RAW_BUDGET}:\n${table}`);
  assert.ok(brotli <= BROTLI_BUDGET, `${brotli} bytes brotli, over ${BROTLI_BUDGET}:\n${table}`);
});
