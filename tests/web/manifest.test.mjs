// SPDX-License-Identifier: GPL-3.0-or-later
// The page's manifests (Spanish and English) as built: the icons each lists are the files
// the build drew, at the sizes it says, and one of them is maskable, its picture inside the
// circle every launcher's mask keeps (80 % of the side) on a background that fills the square.
// A check of the built files, no browser.
//
//   node tests/web/manifest.test.mjs     (after `cmake --build --preset wasm`)
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';

import {PNG} from 'pngjs';

import {webDir} from './support.mjs';

const MANIFESTS = ['manifest.webmanifest', 'manifest.en.webmanifest'];
const manifestOf = (name) => JSON.parse(readFileSync(join(webDir, name), 'utf8'));

for (const name of MANIFESTS) {
  test(`${name}: every icon listed is there, at the size it says; one is maskable`, () => {
    const {icons} = manifestOf(name);
    for (const icon of icons) {
      const bytes = readFileSync(join(webDir, icon.src));
      if (icon.type === 'image/png') {
        const png = PNG.sync.read(bytes);
        assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
      } else {
        assert.equal(icon.type, 'image/svg+xml', icon.src);
        assert.match(bytes.toString('utf8'), /<svg[\s>]/, icon.src);
      }
    }
    const maskable = icons.filter((icon) => (icon.purpose || 'any').split(/\s+/).includes('maskable'));
    assert.equal(maskable.length, 1, 'no maskable icon, or more than one');
    assert.equal(maskable[0].type, 'image/png');
    assert.ok(icons.some((icon) => !icon.purpose), 'no icon for any purpose besides the maskable one');
  });
}

test('the maskable icon fills its square, its picture inside the central circle of 80 %', () => {
  const icon = manifestOf(MANIFESTS[0]).icons.find((icon) => icon.purpose === 'maskable');
  const png = PNG.sync.read(readFileSync(join(webDir, icon.src)));
  const pixel = (x, y) => png.data.readUInt32BE((y * png.width + x) * 4);  // RGBA
  const background = pixel(0, 0);
  assert.equal(background & 0xff, 0xff, 'the corner is not opaque');
  const centre = png.width / 2, safe = png.width * 0.4;
  let outside = 0, inside = 0;
  for (let y = 0; y < png.height; ++y) {
    for (let x = 0; x < png.width; ++x) {
      const r = Math.hypot(x + 0.5 - centre, y + 0.5 - centre);
      if ((pixel(x, y) & 0xff) !== 0xff) assert.fail(`pixel (${x}, ${y}) is not opaque`);
      if (r > safe && pixel(x, y) !== background) ++outside;
      if (r < safe * 0.9 && pixel(x, y) !== background) ++inside;
    }
  }
  assert.equal(outside, 0, `${outside} pixels of the picture outside the safe circle`);
  // The picture is there: most of the circle's inside is not the background.
  assert.ok(inside > Math.PI * (safe * 0.9) ** 2 * 0.9, `only ${inside} pixels of the picture`);
});
