// SPDX-License-Identifier: GPL-3.0-or-later
// The camera panel in Debian's Chromium. Pictures chosen from files (the worked example's
// pictures, each at its knife position): the panel's readings equal `cuchilla-report photos
// --format json` on the same pictures, and "Use these readings" types them into the readings
// screen (and from the main menu as a new set), the classic reduction and the report taking
// them. The live view on Chromium's fake camera fed from a video file made here from a
// simulated picture: the disc and the windows' light found in the live frames agree with
// those found in the same picture chosen as a file, and "Take" keeps the frame.
//
//   node tests/web/camera.test.mjs     (after `cmake --build --preset wasm` and the ci build)
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {PNG} from 'pngjs';

import {launch, root, serve, waitForWait} from './support.mjs';

const TIMEOUT_MS = 60000;  // generous: a slow machine, a cold browser
const report = join(dirname(process.env.CUCHILLA || join(root, 'build/ci/src/cuchilla')),
                    '../bin/cuchilla-report');
const examples = join(root, 'examples/photos');
const scratch = join(root, 'build/web-camera-test');
rmSync(scratch, {recursive: true, force: true});
mkdirSync(scratch, {recursive: true});

// The worked example's mirror typed into the screens, up to the first zone's reading.
const TEST_KEYS = ['Enter', ...'200', 'Enter', ...'1000', 'Enter', '3', 'Enter', '-', '1', 'Enter',
                   '4', '0', 'Enter', '7', '0', 'Enter', ...'100', 'Enter'];

// The pictures of pictures.toml: [{file, position} or {file, reference: true}].
function picturesOf(tomlFile) {
  const blocks = readFileSync(tomlFile, 'utf8').split('[[pictures]]').slice(1);
  return blocks.map((block) => {
    const file = /file = "([^"]+)"/.exec(block)[1];
    if (/reference = true/.test(block)) return {file, reference: true};
    return {file, position: Number(/position = (-?[\d.]+)/.exec(block)[1])};
  });
}

function native(tomlFile) {
  return JSON.parse(execFileSync(report, ['photos', tomlFile, '--format', 'json'], {encoding: 'utf8'}));
}

// A grey PNG as a YUV4MPEG2 video of `frames` frames (4:2:0, the grey as luma in the video
// range 16-235, so that the browser's conversion back to RGB gives the grey again).
function y4mOf(pngFile, y4mFile, frames) {
  const png = PNG.sync.read(readFileSync(pngFile));
  const {width, height} = png;
  const luma = Buffer.alloc(width * height);
  for (let i = 0; i < luma.length; ++i) luma[i] = Math.round(16 + png.data[4 * i] * 219 / 255);
  const chroma = Buffer.alloc((width / 2) * (height / 2) * 2, 128);
  const frame = Buffer.concat([Buffer.from('FRAME\n'), luma, chroma]);
  const header = Buffer.from(`YUV4MPEG2 W${width} H${height} F30:1 Ip A1:1 C420jpeg\n`);
  writeFileSync(y4mFile, Buffer.concat([header, ...Array(frames).fill(frame)]));
}

async function openPage(browser, server, device = {viewport: {width: 1280, height: 900}}) {
  const context = await browser.newContext({locale: 'en-GB', ...device});
  await context.grantPermissions(['camera'], {origin: server.url});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  // Nothing leaves the page: every request goes to the page's own server.
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(server.url) && !url.startsWith('data:') && !url.startsWith('blob:')) {
      errors.push(`request to ${url}`);
    }
  });
  await page.goto(server.url);
  await waitForWait(page, 1);
  // The panel is built by camera.js, which the page loads after its first frame.
  await page.waitForSelector('#camera-panel:not([hidden])', {state: 'attached', timeout: 60000});
  return {page, errors, close: () => context.close()};
}

// A key typed on the screen (not into the panel's field or button that has the focus).
async function press(page, key) {
  await page.focus('#screen');
  await page.keyboard.press(key);
}

// Types each key at its own wait, as an operator would.
async function typeKeys(page, keys) {
  for (const key of keys) {
    const waits = await page.evaluate(() => Module.page.waits);
    await press(page, key);
    await waitForWait(page, waits + 1);
  }
}

async function screenText(page) {
  return page.evaluate(() => UTF8ToString(Module._cuchilla_screen_text()));
}

async function waitForScreen(page, pattern) {
  try {
    await page.waitForFunction(
        (source) => document.getElementById('screen').dataset.state === 'waiting' &&
                    new RegExp(source).test(UTF8ToString(Module._cuchilla_screen_text())),
        pattern.source, {timeout: TIMEOUT_MS, polling: 20});
  } catch (error) {
    const text = (await screenText(page)).split('\n').filter((line) => line.trim()).join('\n');
    throw new Error(`${error.message}\nwaiting for ${pattern}, the screen shows:\n${text}`);
  }
}

// Chooses each picture as the file input takes it, at its knife position or as the
// reference, and waits for the list to show it.
async function choosePictures(page, folder, pictures) {
  let rows = await page.locator('#camera-pictures tr').count();
  for (const picture of pictures) {
    if (picture.reference) {
      await page.check('#camera-reference');
    } else {
      await page.fill('#camera-position', String(picture.position));
    }
    await page.setInputFiles('#camera-files', join(folder, picture.file));
    rows += rows === 0 ? 2 : 1;  // the heading comes with the first
    await page.waitForFunction((n) => document.querySelectorAll('#camera-pictures tr').length === n,
                               rows, {timeout: TIMEOUT_MS});
  }
}

async function panelAnalysis(page) {
  const text = await page.getAttribute('#camera-readings', 'data-json');
  assert.ok(text, `no readings in the panel: ${await page.textContent('#camera-message')}`);
  return JSON.parse(text);
}

// The last record entry's typed readings, once the reduction has written it.
async function recordReadings(page, entries) {
  await page.waitForFunction(
      (n) => Module._cuchilla_record() !== 0 &&
             JSON.parse(UTF8ToString(Module._cuchilla_record())).entries.length >= n,
      entries, {timeout: TIMEOUT_MS});
  const record = JSON.parse(await page.evaluate(() => UTF8ToString(Module._cuchilla_record())));
  return record.entries[record.entries.length - 1].inputs.readings;
}

// Readings and uncertainties agree within these (mm), a hundredth of the uncertainties:
// Chromium decodes these JPEGs to the very samples libjpeg-turbo gives cuchilla-report (the
// two agree exactly today), but a browser's decoder may round a few samples otherwise.
const READING_TOLERANCE = 0.0001;
const UNCERTAINTY_TOLERANCE = 0.0001;

let server;
before(async () => {
  server = await serve();
});
after(async () => {
  await server?.close();
});

describe('pictures from files', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
  });

  test('the readings equal cuchilla-report photos, and go into the screens and the report as sets',
       async () => {
    const expected = native(join(examples, 'pictures.toml'));
    const run = await openPage(browser, server);
    const {page} = run;
    // Before the zones are typed, the panel says what it needs.
    await page.fill('#camera-position', '0.1');
    await page.setInputFiles('#camera-files', join(examples, 'p04.jpg'));
    await page.waitForFunction(() => document.getElementById('camera-message').textContent !== '');
    assert.match(await page.textContent('#camera-message'), /mirror and its zones/);
    await page.click('#camera-clear');

    await typeKeys(page, TEST_KEYS);
    await waitForScreen(page, /DRO1 zona +1 = mm\. \?/);
    const pictures = picturesOf(join(examples, 'pictures.toml'));
    await choosePictures(page, examples, pictures);
    const found = await panelAnalysis(page);
    assert.equal(found.zones.length, expected.zones.length);
    for (const [i, zone] of found.zones.entries()) {
      const want = expected.zones[i];
      assert.ok(Math.abs(zone.reading - want.reading) <= READING_TOLERANCE,
                `zone ${i + 1}: reading ${zone.reading}, cuchilla-report ${want.reading}`);
      assert.ok(Math.abs(zone.uncertainty - want.uncertainty) <= UNCERTAINTY_TOLERANCE,
                `zone ${i + 1}: uncertainty ${zone.uncertainty}, cuchilla-report ${want.uncertainty}`);
      // pictures_used: indices among the pictures with the knife in (the reference is first).
      const names = zone.pictures_used.map((k) => pictures.filter((p) => !p.reference)[k].file);
      assert.deepEqual(names, want.pictures_used, `zone ${i + 1}: pictures used`);
    }
    for (const key of ['x', 'y', 'radius']) {
      assert.ok(Math.abs(found.disc[key] - expected.disc[key]) < 0.05, `disc ${key}`);
    }
    const typed = found.zones.map((zone) => Number(zone.reading.toFixed(4)));

    // At the first zone's prompt: the readings typed, then the Y magnification's default.
    await page.click('#camera-use');
    await waitForScreen(page, /Aumento escala Y/);
    await press(page, 'Enter');
    assert.deepEqual((await recordReadings(page, 1)).map(Math.fround), typed.map(Math.fround));
    await waitForScreen(page, /Menú Principal/);
    // The classic results screen shows them (to its three decimals).
    await typeKeys(page, ['1']);
    const results = await screenText(page);
    for (const reading of typed) assert.ok(results.includes(reading.toFixed(3)), `results show ${reading}`);
    await typeKeys(page, ['x']);
    await waitForScreen(page, /Menú Principal/);

    // At the main menu: menu choice 3 and the readings of every other picture, a second set
    // in the report.
    await page.click('#camera-clear');
    await choosePictures(page, examples, pictures.filter((p, i) => p.reference || i % 2 === 1));
    const second = (await panelAnalysis(page)).zones.map((zone) => Number(zone.reading.toFixed(4)));
    assert.notDeepEqual(second, typed);
    await page.click('#camera-use');
    await waitForScreen(page, /Aumento escala Y/);
    await press(page, 'Enter');
    assert.deepEqual((await recordReadings(page, 2)).map(Math.fround), second.map(Math.fround));
    await page.waitForFunction(() => {
      const text = document.getElementById('report').dataset.json;
      return text && JSON.parse(text).sets.length === 2;
    }, null, {timeout: TIMEOUT_MS});
    const doc = JSON.parse(await page.getAttribute('#report', 'data-json'));
    for (const [i, zone] of doc.zones.entries()) {
      assert.deepEqual(zone.readings.map(Math.fround), [typed[i], second[i]].map(Math.fround),
                       `report zone ${i + 1}`);
    }
    // Anywhere else the panel types nothing and says where to go.
    await typeKeys(page, ['1']);
    const waits = await page.evaluate(() => Module.page.waits);
    await page.click('#camera-use');
    assert.match(await page.textContent('#camera-message'), /readings screen/);
    assert.equal(await page.evaluate(() => Module.page.waits), waits);

    await page.screenshot({path: join(scratch, 'desktop.png'), fullPage: true});
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  test('a zone without pictures on both sides of its null is named with the positions to add',
       async () => {
    // A phone in Spanish.
    const run = await openPage(browser, server, {viewport: {width: 390, height: 844}, isMobile: true,
                                                 hasTouch: true, locale: 'es-ES'});
    const {page} = run;
    await typeKeys(page, TEST_KEYS);
    // Up to 1.5 mm: zone 3 (null 1.90 mm) has every picture before its null.
    const early = picturesOf(join(examples, 'pictures.toml')).filter((p) => p.reference || p.position <= 1.5);
    await choosePictures(page, examples, early);
    assert.match(await page.textContent('#camera-message'),
                 /^zona 3: todas las fotos están antes de su nulo; añada fotos entre 1\.[5-9]\d y [12]\.\d\d mm\.$/);
    assert.equal(await page.textContent('#camera-panel h2'), 'Lecturas con la cámara');
    // A file that is no picture is named, and nothing is kept of it.
    const rows = await page.locator('#camera-pictures tr').count();
    await page.fill('#camera-position', '1.6');
    await page.setInputFiles('#camera-files', join(examples, 'test.toml'));
    await page.waitForFunction(() => document.getElementById('camera-message').textContent.includes('test.toml'));
    assert.equal(await page.textContent('#camera-message'), 'No se puede leer la foto test.toml.');
    assert.equal(await page.locator('#camera-pictures tr').count(), rows);
    // A JPEG cut short is named too, not read with its missing part grey.
    const whole = readFileSync(join(examples, 'p16.jpg'));
    writeFileSync(join(scratch, 'cut.jpg'), whole.subarray(0, Math.floor(whole.length * 0.55)));
    await page.setInputFiles('#camera-files', join(scratch, 'cut.jpg'));
    await page.waitForFunction(() => document.getElementById('camera-message').textContent.includes('cut.jpg'));
    assert.equal(await page.textContent('#camera-message'), 'La foto cut.jpg está cortada o dañada.');
    assert.equal(await page.locator('#camera-pictures tr').count(), rows);
    assert.ok(await page.isDisabled('#camera-use'));
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than the phone`);
    await page.locator('#camera-panel').screenshot({path: join(scratch, 'phone.png')});
    assert.deepEqual(run.errors, []);
    await run.close();
  });
});

describe('the live view on a fake camera', () => {
  const position = 1.8;
  let browser;
  before(async () => {
    // The picture at 1.8 mm at 1280 x 720, as a file and as the camera's video.
    const png = join(scratch, 'live.png');
    execFileSync(report, ['simulate', join(examples, 'test.toml'), '--position', String(position),
                          '--size', '1280x720', '--output', png]);
    const video = join(scratch, 'live.y4m');
    y4mOf(png, video, 4);
    browser = await launch(['--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${video}`,
                            '--use-fake-ui-for-media-stream']);
  });
  after(async () => {
    await browser?.close();
  });

  test('the mask and bars follow the camera, and Take keeps its frame', async () => {
    const run = await openPage(browser, server);
    const {page} = run;
    await typeKeys(page, TEST_KEYS);
    await page.click('#camera-start');
    await page.waitForFunction(() => window.cuchillaCamera.frames >= 10 && window.cuchillaCamera.disc !== null,
                               null, {timeout: TIMEOUT_MS});
    const first = await page.evaluate(() => window.cuchillaCamera);
    assert.equal(first.balances.length, 3);
    // The reference (knife withdrawn) and the same picture as files, with two more so that
    // the analysis has its balances; the live view then measures on the reference too.
    execFileSync(report, ['simulate', join(examples, 'test.toml'), '--withdrawn', '--size', '1280x720',
                          '--output', join(scratch, 'reference.png')]);
    const others = [0.0, 2.3].map((p) => {
      const file = join(scratch, `at-${p}.png`);
      execFileSync(report, ['simulate', join(examples, 'test.toml'), '--position', String(p),
                            '--size', '1280x720', '--output', file]);
      return {file: `at-${p}.png`, position: p};
    });
    await choosePictures(page, scratch, [{file: 'reference.png', reference: true},
                                         {file: 'live.png', position}, ...others]);
    const found = await panelAnalysis(page);
    const frames = await page.evaluate(() => window.cuchillaCamera.frames);
    await page.waitForFunction((n) => window.cuchillaCamera.frames >= n + 5, frames, {timeout: TIMEOUT_MS});
    const live = await page.evaluate(() => window.cuchillaCamera);
    for (const key of ['x', 'y', 'radius']) {
      assert.ok(Math.abs(live.disc[key] - found.disc[key]) < 1, `live disc ${key}: ${live.disc[key]}, file ${found.disc[key]}`);
    }
    // On the same reference the windows' light agrees within a few hundredths (the video's
    // conversion to luma and back), and the side that is lighter agrees.
    const file = found.balances[0];
    assert.equal(live.balances.length, 3);
    for (const [z, balance] of live.balances.entries()) {
      for (const side of ['left', 'right']) {
        assert.ok(Math.abs(balance[side] - file[z][side]) < 0.04,
                  `zone ${z + 1} ${side}: live ${balance[side]}, file ${file[z][side]}`);
      }
      assert.equal(Math.sign(balance.right - balance.left), Math.sign(file[z].right - file[z].left),
                   `zone ${z + 1}: the lighter side`);
    }
    // "Take" keeps the frame at its position; with the file of the same picture removed,
    // the frame stands in for it.
    await page.fill('#camera-position', '1.8');
    await page.click('#camera-take');
    await page.waitForFunction(() => document.querySelectorAll('#camera-pictures tr').length === 6);
    assert.equal(await page.textContent('#camera-pictures tr:last-child td:nth-child(3)'), '1.800');
    await page.click('#camera-pictures tr:nth-child(3) button');  // live.png, after the reference
    await page.waitForFunction(() => document.querySelectorAll('#camera-pictures tr').length === 5);
    assert.deepEqual(await page.$$eval('#camera-pictures tr td:nth-child(2)', (cells) => cells.map((c) => c.textContent))
                         .then((names) => names.slice(0, 3)), ['reference.png', 'at-0.png', 'at-2.3.png']);
    const taken = await panelAnalysis(page);
    for (const [i, zone] of taken.zones.entries()) {
      assert.ok(Math.abs(zone.reading - found.zones[i].reading) < 0.002,
                `zone ${i + 1}: ${zone.reading} with the frame, ${found.zones[i].reading} with the file`);
    }
    await page.locator('#camera-panel').screenshot({path: join(scratch, 'live.png.shot.png')});
    await page.click('#camera-start');
    assert.ok(await page.isHidden('#camera-view'));
    assert.deepEqual(run.errors, []);
    await run.close();
  });
});
