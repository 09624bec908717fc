// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the web page, printed, not asserted: the size of its files (raw, and brotli as
// the build precompressed them, against the budget of 1 MiB and 250 KiB together), the time
// from the start of the page's load to its first frame (the introduction) in headless
// Chromium from scripts/serve-web.py, side by side with a page that only fetches and
// compiles the same module and draws one frame, and the main thread's busy time while the
// page waits at the introduction. (The journal in the storage has its own figures:
// bench-journal.mjs.)
//
//   node tests/web/bench.mjs [IDLE_SECONDS]      (default 10)
import {mkdtempSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {BROTLI_BUDGET, RAW_BUDGET, pageSizes} from './sizes.mjs';
import {launch, serve, waitForWait, webDir} from './support.mjs';

const FIRST_FRAME_RUNS = 15;
const idleSeconds = Number(process.argv[2] || 10);

const kib = (bytes) => (bytes / 1024).toFixed(1).padStart(8) + ' KiB';

function sizes() {
  const {files, raw, brotli} = pageSizes();
  console.log('files of build/wasm/web/:        raw      brotli');
  for (const file of files)
    console.log(`  ${file.name.padEnd(22)} ${kib(file.raw)} ${kib(file.brotli)}`);
  console.log(`  ${'together'.padEnd(22)} ${kib(raw)} ${kib(brotli)}   (budget ` +
              `${kib(RAW_BUDGET).trim()} / ${kib(BROTLI_BUDGET).trim()}: ` +
              `${raw <= RAW_BUDGET && brotli <= BROTLI_BUDGET ? 'within' : 'OVER'})`);
}

// The page beside which the first frame is measured: the same module fetched and compiled
// (streaming, as the page does), then one frame of the text mode's size drawn.
const BASELINE = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<canvas id="screen" width="640" height="400"></canvas><script>
WebAssembly.compileStreaming(fetch('cuchilla.wasm')).then(function () {
  const context = document.getElementById('screen').getContext('2d', {alpha: false});
  const image = context.createImageData(640, 400);
  image.data.fill(255);
  context.putImageData(image, 0, 0);
  window.firstFrameMs = performance.now();
});
</script></body></html>`;

// performance.now() at the first frame, milliseconds since the navigation started, of the
// page and of the baseline, loaded in turn, each in a fresh context (nothing cached).
async function firstFrames(browser, pageUrl, baselineUrl) {
  const times = {page: [], baseline: []};
  const load = async (url, key, read) => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(read, null, {timeout: 60000});
    times[key].push(await page.evaluate(read));
    await context.close();
  };
  for (let run = 0; run < FIRST_FRAME_RUNS; ++run) {
    await load(pageUrl, 'page', () => Module.page.firstFrameMs);
    await load(baselineUrl, 'baseline', () => window.firstFrameMs);
  }
  const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const [page, baseline] = [median(times.page), median(times.baseline)];
  const list = (key) => times[key].map((t) => t.toFixed(0)).join(', ');
  console.log(`first frame after the load starts: median ${page.toFixed(1)} ms (${list('page')})`);
  console.log(`  the module fetched, compiled and one frame drawn: median ${baseline.toFixed(1)} ms ` +
              `(${list('baseline')})`);
  // The fastest loads say what the page costs where the machine's other work says least.
  const fastest = Math.min(...times.page) / Math.min(...times.baseline);
  console.log(`  ratio of the medians ${(page / baseline).toFixed(2)}, of the fastest loads ` +
              `${fastest.toFixed(2)} (budget 1.3) over ${FIRST_FRAME_RUNS} loads each`);
}

// The renderer's main-thread task time (Chromium's TaskDuration metric) and script time
// over idleSeconds while the program waits, as a share of one core: at the introduction,
// or after the keys given (the first of them starts the page's audio).
async function idleCpu(browser, url, where, keys = []) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  const waiting = (count) => waitForWait(page, count);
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

sizes();
const server = await serve();
// The baseline is served by the same server from a folder of its own beside the module.
const baselineDir = mkdtempSync(join(tmpdir(), 'cuchilla-bench-'));
for (const name of ['cuchilla.wasm', 'cuchilla.wasm.br', 'cuchilla.wasm.gz']) {
  symlinkSync(join(webDir, name), join(baselineDir, name));
}
writeFileSync(join(baselineDir, 'index.html'), BASELINE);
const baseline = await serve(baselineDir);
const browser = await launch();
try {
  await firstFrames(browser, server.url, baseline.url);
  await idleCpu(browser, server.url, 'at the introduction');
  await idleCpu(browser, server.url, 'at the diameter prompt (cursor blinking, audio started)',
                ['Enter', '2']);
} finally {
  await browser.close();
  await server.close();
  await baseline.close();
  rmSync(baselineDir, {recursive: true, force: true});
}
