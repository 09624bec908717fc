// SPDX-License-Identifier: GPL-3.0-or-later
// The size of the web page's files as the build left them in build/wasm/web/: every file
// the service worker keeps (its list, in sw.js) but the guides (the guide in both languages
// and the pictures' guide, photos.html) and their pictures, and sw.js
// itself; each raw, and as served compressed (its .br copy; a PNG is served as it is). The
// page's budget is 1 MiB raw and 250 KiB brotli, together. The Map view (map.js and the map
// module, cuchilla-map.js and .wasm) is loaded only when it is first used: it has a budget of
// its own (mapFiles, MAP_*_BUDGET; map-size.test.mjs).
import {readFileSync, statSync} from 'node:fs';
import {join} from 'node:path';

import {webDir} from './support.mjs';

export const RAW_BUDGET = 1024 * 1024;
export const BROTLI_BUDGET = 250 * 1024;

const isGuide = (name) => /^(guide|photos)[./]/.test(name) || name.startsWith('screens/');
export const MAP_FILES = ['map.js', 'cuchilla-map.js', 'cuchilla-map.wasm'];
// Measured 301 KB raw and 91 KB brotli when it came; the budget leaves room to grow.
export const MAP_RAW_BUDGET = 400 * 1024;
export const MAP_BROTLI_BUDGET = 120 * 1024;

// The files counted, in the order the service worker lists them.
export function pageFiles(dir = webDir) {
  const worker = readFileSync(join(dir, 'sw.js'), 'utf8');
  const list = worker.match(/const FILES = (\[[^\]]*\]);/);
  if (!list) throw new Error('sw.js has no list of files');
  return [...JSON.parse(list[1]).filter((name) => !isGuide(name) && !MAP_FILES.includes(name)), 'sw.js'];
}

// [{name, raw, brotli}] for every file counted, and the totals.
export function pageSizes(dir = webDir, names = pageFiles(dir)) {
  const files = names.map((name) => {
    const raw = statSync(join(dir, name)).size;
    const brotli = name.endsWith('.png') ? raw : statSync(join(dir, name + '.br')).size;
    return {name, raw, brotli};
  });
  const sum = (key) => files.reduce((total, file) => total + file[key], 0);
  return {files, raw: sum('raw'), brotli: sum('brotli')};
}
