// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the camera panel, printed, not asserted: a 12-megapixel picture (4000 x 3000,
// simulated, JPEG) analysed in the page (the browser's decoding, then the program's grey
// picture, disc, windows' map and balances), and the live view's rate at 1280 x 720 on
// Chromium's fake camera fed from a simulated picture (the frame drawn, read back, measured,
// the mask and bars drawn).
//
//   node tests/web/bench-camera.mjs [LIVE_SECONDS]      (default 5)
import {execFileSync} from 'node:child_process';
import {mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

import {PNG} from 'pngjs';

import {cuchilla, launch, root, serve, waitForWait} from './support.mjs';

const liveSeconds = Number(process.argv[2] || 5);
const RUNS = 7;
const report = join(cuchilla, '../../bin/cuchilla-report');
const test = join(root, 'examples/photos/test.toml');
const scratch = join(root, 'build/web-camera-bench');
mkdirSync(scratch, {recursive: true});

const KEYS = ['Enter', ...'200', 'Enter', ...'1000', 'Enter', '3', 'Enter', '-', '1', 'Enter',
              '4', '0', 'Enter', '7', '0', 'Enter', ...'100', 'Enter'];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The page with the worked example's mirror typed, at the first zone's reading.
async function openAtReadings(browser, url) {
  const context = await browser.newContext({viewport: {width: 1280, height: 900}});
  await context.grantPermissions(['camera'], {origin: url});
  const page = await context.newPage();
  await page.goto(url);
  await waitForWait(page, 1);
  // The panel is built by camera.js, which the page loads after its first frame.
  await page.waitForSelector('#camera-panel:not([hidden])', {state: 'attached', timeout: 60000});
  for (const key of KEYS) {
    const waits = await page.evaluate(() => Module.page.waits);
    await page.focus('#screen');
    await page.keyboard.press(key);
    await waitForWait(page, waits + 1);
  }
  return {page, close: () => context.close()};
}

async function bigPicture(browser, url) {
  const file = join(scratch, 'big.jpg');
  execFileSync(report, ['simulate', test, '--position', '1.8', '--size', '4000x3000', '--output', file]);
  const run = await openAtReadings(browser, url);
  const bytes = Array.from(readFileSync(file));
  const times = await run.page.evaluate(async ({bytes, runs}) => {
    const blob = new Blob([new Uint8Array(bytes)], {type: 'image/jpeg'});
    const test = {diameter: 200, inner_edge: 0, edges: [40, 70, 100]};
    const out = {decode: [], fresh: [], kept: [], paused: []};
    // The longest the page's main thread went without running a 4 ms timer while `work`
    // ran (the keys, the screens and the live view wait as long).
    const longestPause = async (work) => {
      let last = performance.now(), longest = 0;
      const timer = setInterval(() => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
      }, 4);
      try {
        return await work();
      } finally {
        clearInterval(timer);
        out.paused.push(Math.max(longest, performance.now() - last));
      }
    };
    for (let run = 0; run < runs; ++run) {
      let start = performance.now();
      const bitmap = await createImageBitmap(blob);
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d', {willReadFrequently: true});
      context.drawImage(bitmap, 0, 0);
      const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height);
      out.decode.push(performance.now() - start);
      // A fresh map (the disc found, the windows laid out), then the same picture again,
      // each timed from the call to its answer from the page's worker.
      await Module.page.call('photos.clear');
      for (const kind of ['fresh', 'kept']) {
        const bytes = pixels.data.slice();  // the call hands its bytes over to the worker
        start = performance.now();
        const answer = await longestPause(() => Module.page.call(
            'photos.live', {width: pixels.width, height: pixels.height, test}, bytes));
        out[kind].push(performance.now() - start);
        if (!('value' in answer)) throw new Error('the 12-megapixel picture was not analysed');
      }
    }
    return out;
  }, {bytes, runs: RUNS});
  await run.close();
  console.log(`a 12-megapixel picture in the page (median of ${RUNS}; budget 200 ms):`);
  console.log(`  decoded by the browser and read back:       ${median(times.decode).toFixed(1)} ms`);
  console.log(`  analysed (grey, disc, windows, balances):   ${median(times.fresh).toFixed(1)} ms`);
  console.log(`  on the windows' map kept (a live frame):    ${median(times.kept).toFixed(1)} ms`);
  console.log(`  the page's main thread meanwhile, longest without a 4 ms timer: ` +
              `${median(times.paused).toFixed(1)} ms (median), ${Math.max(...times.paused).toFixed(1)} ms (most)`);
}

// The simulated picture as the fake camera's video (luma in the video range).
function liveVideo() {
  const png = join(scratch, 'live.png');
  execFileSync(report, ['simulate', test, '--position', '1.8', '--size', '1280x720', '--output', png]);
  const picture = PNG.sync.read(readFileSync(png));
  const luma = Buffer.alloc(picture.width * picture.height);
  for (let i = 0; i < luma.length; ++i) luma[i] = Math.round(16 + picture.data[4 * i] * 219 / 255);
  const chroma = Buffer.alloc(luma.length / 2, 128);
  const frame = Buffer.concat([Buffer.from('FRAME\n'), luma, chroma]);
  const file = join(scratch, 'live.y4m');
  writeFileSync(file, Buffer.concat([Buffer.from(`YUV4MPEG2 W${picture.width} H${picture.height} F30:1 Ip A1:1 C420jpeg\n`),
                                     frame, frame]));
  return file;
}

async function liveRate(url) {
  const browser = await launch(['--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${liveVideo()}`,
                                '--use-fake-ui-for-media-stream']);
  try {
    const run = await openAtReadings(browser, url);
    await run.page.click('#camera-start');
    await run.page.waitForFunction(() => window.cuchillaCamera.frames >= 10, null, {timeout: 60000});
    const result = await run.page.evaluate(async (seconds) => {
      const live = window.cuchillaCamera;
      const times = [];
      const first = live.frames;
      const start = performance.now();
      while (performance.now() - start < seconds * 1000) {
        const frames = live.frames;
        await new Promise((done) => requestAnimationFrame(done));
        if (live.frames > frames) times.push(live.lastMs);
      }
      return {frames: live.frames - first, seconds: (performance.now() - start) / 1000, times,
              width: document.getElementById('camera-view').width,
              height: document.getElementById('camera-view').height};
    }, liveSeconds);
    await run.close();
    const perFrame = median(result.times);
    console.log(`the live view at ${result.width} x ${result.height} over ${result.seconds.toFixed(1)} s ` +
                `(budget 15 frames a second): ${(result.frames / result.seconds).toFixed(1)} frames a second ` +
                `measured and drawn; ${perFrame.toFixed(1)} ms a frame (median), room for ` +
                `${(1000 / perFrame).toFixed(0)} a second`);
  } finally {
    await browser.close();
  }
}

const server = await serve();
const browser = await launch();
try {
  await bigPicture(browser, server.url);
  await liveRate(server.url);
} finally {
  await browser.close();
  await server.close();
}
