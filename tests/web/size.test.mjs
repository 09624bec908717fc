// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's files stay within their budget: 1 MiB raw and 250 KiB brotli together, as
// built (sizes.mjs says which files count). A size check of the built files, not a timed
// test.
//
//   node tests/web/size.test.mjs     (after `cmake --build --preset wasm`)
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';

import {BROTLI_BUDGET, RAW_BUDGET, pageFiles, pageSizes} from './sizes.mjs';
import {webDir} from './support.mjs';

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

// A PNG's colour type, from its header (IHDR, the first chunk): 3 is a palette's indices.
const colourType = (png) => png[25];

test('the page\'s PNG icons are written with a palette (a fraction of the RGBA bytes)', () => {
  const icons = pageFiles().filter((name) => name.endsWith('.png'));
  for (const name of icons) {
    const png = readFileSync(join(webDir, name));
    assert.equal(png.toString('latin1', 12, 16), 'IHDR', `${name} is not a PNG`);
    assert.equal(colourType(png), 3, `${name} has colour type ${colourType(png)}, not a palette`);
  }
});
