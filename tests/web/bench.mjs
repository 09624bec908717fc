// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the web page, printed, not asserted: the size of its three files (raw and
// gzip-compressed, against the budget of 1 MB and 400 KB together), the time from the start
// of the page's load to its first frame (the introduction) in headless Chromium from a
// local server, the main thread's busy time while the page waits at the introduction, and
// the time 40 keys take with a journal of 4.5 MB in the storage against a short one.
//
//   node tests/web/bench.mjs [IDLE_SECONDS]      (default 10)
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {gzipSync} from 'node:zlib';

import {launch, serve, webDir} from './support.mjs';

const FILES = ['index.html', 'cuchilla.js', 'cuchilla.wasm'];
const RAW_BUDGET = 1024 * 1024;
const GZIP_BUDGET = 400 * 1024;
const FIRST_FRAME_RUNS = 7;
const idleSeconds = Number(process.argv[2] || 10);

const kib = (bytes) => (bytes / 1024).toFixed(1).padStart(8) + ' KiB';

function sizes() {
  let raw = 0, gzip = 0;
  console.log('files of build/wasm/web/:        raw        gzip');
  for (const name of FILES) {
    const body = readFileSync(join(webDir, name));
    const packed = gzipSync(body, {level: 9}).length;
    raw += body.length;
    gzip += packed;
    console.log(`  ${name.padEnd(16)} ${kib(body.length)} ${kib(packed)}`);
  }
  console.log(`  ${'together'.padEnd(16)} ${kib(raw)} ${kib(gzip)}   (budget ${kib(RAW_BUDGET).trim()}` +
              ` / ${kib(GZIP_BUDGET).trim()}: ${raw <= RAW_BUDGET && gzip <= GZIP_BUDGET ? 'within' : 'OVER'})`);
}

// performance.now() at the first frame: milliseconds since the navigation started.
async function firstFrames(browser, url) {
  const times = [];
  for (let run = 0; run < FIRST_FRAME_RUNS; ++run) {
    const context = await browser.newContext();  // a fresh context: nothing cached
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => Module.page.firstFrameMs !== null, null, {timeout: 60000});
    times.push(await page.evaluate(() => Module.page.firstFrameMs));
    await context.close();
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(`first frame after the load starts: median ${median.toFixed(1)} ms ` +
              `(${times.map((t) => t.toFixed(0)).join(', ')} ms over ${times.length} loads; budget 500 ms)`);
}

// The renderer's main-thread task time (Chromium's TaskDuration metric) and script time
// over idleSeconds while the program waits, as a share of one core: at the introduction,
// or after the keys given (the first of them starts the page's audio).
async function idleCpu(browser, url, where, keys = []) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  const waiting = (count) => page.waitForFunction(
      (n) => Module.page.waits >= n && document.getElementById('screen').dataset.state === 'waiting',
      count, {timeout: 60000});
  await waiting(1);
  for (const [n, key] of keys.entries()) {
    await page.keyboard.press(key);
    await waiting(n + 2);
  }
  const session = await context.newCDPSession(page);
  await session.send('Performance.enable');
  const metric = async () => Object.fromEntries(
      (await session.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metric();
  await new Promise((done) => setTimeout(done, idleSeconds * 1000));
  const after = await metric();
  const share = (name) => ((after[name] - before[name]) / idleSeconds * 100).toFixed(3);
  console.log(`idle ${where} over ${idleSeconds} s: main-thread tasks ${share('TaskDuration')} %` +
              ` of a core, scripts ${share('ScriptDuration')} %, layouts ` +
              `${after.LayoutCount - before.LayoutCount} (budget 1 %)`);
  await context.close();
}

// The time 40 keys take (a digit and its erasure, 20 times, each to the next wait) with the
// run's journal grown to `bytes` in the storage: each key is appended to it.
async function keysWithJournal(browser, url, bytes) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  const waiting = (count) => page.waitForFunction(
      (n) => Module.page.waits >= n && document.getElementById('screen').dataset.state === 'waiting',
      count, {timeout: 60000});
  await waiting(1);
  await page.keyboard.press('Enter');
  await waiting(2);
  await page.evaluate((size) => {
    const name = localStorage.getItem('cuchilla/last');
    const key = 'cuchilla/journal/' + name;
    localStorage.setItem(key, localStorage.getItem(key) + ' '.repeat(size));
  }, bytes);
  const start = Date.now();
  for (let n = 0; n < 40; ++n) {
    await page.keyboard.press(n % 2 === 0 ? '1' : 'Backspace');
    await waiting(3 + n);
  }
  const ms = Date.now() - start;
  await context.close();
  return ms;
}

sizes();
const server = await serve();
const browser = await launch();
try {
  await firstFrames(browser, server.url);
  await idleCpu(browser, server.url, 'at the introduction');
  await idleCpu(browser, server.url, 'at the diameter prompt (cursor blinking, audio started)',
                ['Enter', '2']);
  const short = await keysWithJournal(browser, server.url, 0);
  const long = await keysWithJournal(browser, server.url, 4.5e6);
  console.log(`40 keys: ${(short / 1000).toFixed(2)} s with a short journal, ` +
              `${(long / 1000).toFixed(2)} s with one of 4.5 MB`);
} finally {
  await browser.close();
  await server.close();
}
