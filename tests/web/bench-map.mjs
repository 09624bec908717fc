// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the Map view, printed, not asserted: two series of 26 pictures of 12 megapixels
// (4000 x 3000, simulated by cuchilla-report simulate from examples/map/test.toml, the
// knife upright and turned, noise σ = 4, JPEG) and a reference chosen in the camera panel
// and mapped in the page. The time from the first choice to the map shown (the browser's
// decoding of each picture, its reduction to its cells in the page's worker, the map), the
// map's own call, and the tab's memory: the peak resident size of its renderer process
// (the page, its worker and both modules), before the map's first use, after each series
// and at the end.
//
//   node tests/web/bench-map.mjs     (after `cmake --build --preset wasm` and the ci build)
import {spawn} from 'node:child_process';
import {existsSync, mkdirSync, readFileSync, readdirSync} from 'node:fs';
import {join} from 'node:path';

import {cuchilla, launch, root, serve, waitForWait} from './support.mjs';

const PICTURES = 26;
const SIZE = '4000x3000';
const report = join(cuchilla, '../../bin/cuchilla-report');
const test = join(root, 'examples/map/test.toml');
const scratch = join(root, 'build/web-map-bench');
mkdirSync(scratch, {recursive: true});

const KEYS = ['Enter', ...'200', 'Enter', ...'1000', 'Enter', '3', 'Enter', '-', '1', 'Enter',
              '4', '0', 'Enter', '7', '0', 'Enter', ...'100', 'Enter'];

// The positions from -0.4 to 2.8 mm, as the worked example's.
const positions = Array.from({length: PICTURES}, (_, i) => +(-0.4 + (3.2 * i) / (PICTURES - 1)).toFixed(4));

// Draws the pictures not drawn yet, four at a time.
async function drawPictures() {
  const jobs = [{file: 'ref.jpg', args: ['--withdrawn']}];
  for (const knife of [0, 90]) {
    positions.forEach((p, i) => jobs.push({file: `k${knife}-${String(i).padStart(2, '0')}.jpg`,
                                          args: ['--position', String(p), '--knife-angle', String(knife)]}));
  }
  const pending = jobs.filter((job) => !existsSync(join(scratch, job.file)));
  const run = (job) => new Promise((done, failed) => {
    const child = spawn(report, ['simulate', test, ...job.args, '--size', SIZE, '--camera', 'noise=4',
                                 '--output', join(scratch, job.file)], {stdio: 'inherit'});
    child.on('exit', (status) => (status === 0 ? done() : failed(new Error(`simulate: ${status}`))));
  });
  while (pending.length > 0) await Promise.all(pending.splice(0, 4).map(run));
}

// The renderer processes under the browser's (pid), with their peak and current resident sizes.
function renderers(browserPid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(Number(name), ppid);
    } catch { /* gone */ }
  }
  const under = (pid) => {
    for (let p = children.get(pid); p; p = children.get(p)) if (p === browserPid) return true;
    return false;
  };
  const out = [];
  for (const pid of children.keys()) {
    if (!under(pid)) continue;
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const kb = (key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)[1]);
      out.push({pid, peakMB: kb('VmHWM') / 1024, nowMB: kb('VmRSS') / 1024});
    } catch { /* gone */ }
  }
  return out;
}

async function choose(page, files, knife) {
  await page.selectOption('#camera-knife', String(knife));
  await page.waitForSelector('#map-panel', {timeout: 120000});
  const before = await page.locator('#map-pictures tbody tr').count();
  await page.setInputFiles('#camera-files', files.map((f) => join(scratch, f)));
  await page.waitForSelector('#camera-batch:not([hidden])', {timeout: 120000});
  const inputs = page.locator('#camera-batch-table input');
  for (const [i, p] of positions.entries()) await inputs.nth(i).fill(String(p));
  await page.click('#camera-batch-keep');
  await page.waitForFunction((n) => document.querySelectorAll('#map-pictures tbody tr').length === n,
                             before + files.length, {timeout: 600000, polling: 200});
}

await drawPictures();
const server = await serve();
// The browser's process, known by a flag of its own that Chromium ignores.
const MARK = `--cuchilla-map-bench=${process.pid}`;
const browser = await launch([MARK]);
const browserPid = readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number).find((pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').includes(MARK) &&
           !readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=');
  } catch {
    return false;
  }
});
const context = await browser.newContext({viewport: {width: 1280, height: 900}});
const page = await context.newPage();
await page.goto(server.url);
await waitForWait(page, 1);
await page.waitForSelector('#camera-panel:not([hidden])', {state: 'attached', timeout: 60000});
for (const key of KEYS) {
  const waits = await page.evaluate(() => Module.page.waits);
  await page.focus('#screen');
  await page.keyboard.press(key);
  await waitForWait(page, waits + 1);
}
const atStart = renderers(browserPid);

const start = Date.now();
await page.selectOption('#camera-knife', '0');
await page.waitForSelector('#map-panel', {timeout: 120000});
await page.check('#camera-reference');
await page.setInputFiles('#camera-files', join(scratch, 'ref.jpg'));
await page.waitForFunction(() => document.querySelectorAll('#map-pictures tbody tr').length === 1, null,
                           {timeout: 120000});
const afterSeries = [];
for (const knife of [0, 90]) {
  await choose(page, positions.map((_, i) => `k${knife}-${String(i).padStart(2, '0')}.jpg`), knife);
  afterSeries.push(renderers(browserPid));
}
const chosen = Date.now();
await page.click('#map-make');
await page.waitForSelector('#map-panel[data-state="mapped"]', {state: 'attached', timeout: 600000});
const mapped = Date.now();
const atEnd = renderers(browserPid);
const astigmatism = await page.textContent('#map-astigmatism');
// The worker's memories: the program's module and the map module (their wasm memories) and
// its JavaScript heap.
// (mapModule: work.js's promise of the map module.)
/* global mapModule */
const heaps = await page.workers()[0].evaluate(async () => ({
  program: HEAPU8.length, map: (await mapModule).HEAPU8.length,
  js: performance.memory ? performance.memory.usedJSHeapSize : 0,
}));

const megapixels = SIZE.split('x').reduce((a, b) => a * b) / 1e6;
console.log(`${2 * PICTURES} pictures of ${megapixels} MP and a reference, ${SIZE}`);
console.log(`chosen and reduced: ${((chosen - start) / 1000).toFixed(1)} s; the map: ${((mapped - chosen) / 1000).toFixed(1)} s;` +
            ` from the first choice to the map shown: ${((mapped - start) / 1000).toFixed(1)} s`);
const show = (list) => list.map((r) => `${r.peakMB.toFixed(0)} MB peak, ${r.nowMB.toFixed(0)} MB now`).join('; ');
console.log(`the tab's renderer before the map: ${show(atStart)}`);
console.log(`the tab's renderer after the first series: ${show(afterSeries[0])}`);
console.log(`the tab's renderer after the second series: ${show(afterSeries[1])}`);
console.log(`the tab's renderer at the end: ${show(atEnd)}`);
console.log(`the worker: the program's module ${(heaps.program / 2 ** 20).toFixed(0)} MiB, the map module ` +
            `${(heaps.map / 2 ** 20).toFixed(0)} MiB, JavaScript ${(heaps.js / 2 ** 20).toFixed(0)} MiB in use`);
console.log(astigmatism);
await context.close();
await browser.close();
await server.close();
