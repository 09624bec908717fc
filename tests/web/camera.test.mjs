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
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {PNG} from 'pngjs';

import {EXAMPLE_KEYS, cuchillaReport, launch, picturesOf, root, serve, typeKeys, until, waitForWait} from './support.mjs';

const TIMEOUT_MS = 60000;  // generous: a slow machine, a cold browser
const examples = join(root, 'examples/photos');
const scratch = join(root, 'build/web-camera-test');
rmSync(scratch, {recursive: true, force: true});
mkdirSync(scratch, {recursive: true});

function native(tomlFile) {
  return JSON.parse(execFileSync(cuchillaReport, ['photos', tomlFile, '--format', 'json'], {encoding: 'utf8'}));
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

// The page opened, its camera panel built, the pictures' tone chosen: the worked example's
// pictures and the simulator's are linear light (pictures.toml says tone = "linear"), ''
// the panel's own default (sRGB, a PNG linear).
async function openPage(browser, server, device = {viewport: {width: 1280, height: 900}}, tone = 'linear') {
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
  await page.selectOption('#camera-tone', tone);
  return {page, errors, close: () => context.close()};
}

// A key typed on the screen (not into the panel's field or button that has the focus).
async function press(page, key) {
  await page.focus('#screen');
  await page.keyboard.press(key);
}

async function screenText(page) {
  return page.evaluate(() => Module.page.screenText());
}

async function waitForScreen(page, pattern) {
  try {
    await until(page, async (source) => document.getElementById('screen').dataset.state === 'waiting' &&
                                        new RegExp(source).test(await Module.page.screenText()),
                pattern.source, TIMEOUT_MS);
  } catch (error) {
    const text = (await screenText(page)).split('\n').filter((line) => line.trim()).join('\n');
    throw new Error(`${error.message}\nwaiting for ${pattern}, the screen shows:\n${text}`);
  }
}

// Chooses each picture as the file input takes it, at its knife position or as the
// reference, and waits for the list to show it.
async function choosePictures(page, folder, pictures) {
  await analysed(page);  // a clearing or a removal before, done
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
  await analysed(page);
}

// The panel's analysis done (it runs off the page's main thread).
async function analysed(page) {
  await page.waitForSelector('#camera-panel[data-state="idle"]', {state: 'attached', timeout: TIMEOUT_MS});
}

async function panelAnalysis(page) {
  const text = await page.getAttribute('#camera-readings', 'data-json');
  assert.ok(text, `no readings in the panel: ${await page.textContent('#camera-message')}`);
  return JSON.parse(text);
}

// The last record entry's typed readings, once the reduction has written it.
async function recordReadings(page, entries) {
  const record = JSON.parse(await until(page, async (n) => {
    const answer = await Module.page.call('run.record');
    return answer.value !== null && JSON.parse(answer.value.text).entries.length >= n &&
           answer.value.text;
  }, entries, TIMEOUT_MS));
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

    await typeKeys(page, EXAMPLE_KEYS);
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
    // The page goes to the program, which has the keys, and says so beside it.
    await page.click('#camera-use');
    await waitForScreen(page, /Aumento escala Y/);
    const shown = await page.evaluate(() => {
      const box = document.getElementById('screen-box').getBoundingClientRect();
      return {top: box.top, bottom: box.bottom, height: innerHeight, focused: document.activeElement.id};
    });
    assert.ok(shown.top >= -1 && shown.bottom <= shown.height + 1, `the screen in view: ${JSON.stringify(shown)}`);
    assert.equal(shown.focused, 'screen');
    assert.equal(await page.textContent('#copy-status'), 'Readings typed into the readings screen.');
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
    await page.waitForFunction(() => document.getElementById('camera-message').textContent !== '', null,
                               {timeout: TIMEOUT_MS});
    assert.match(await page.textContent('#camera-message'), /readings screen/);
    assert.equal(await page.evaluate(() => Module.page.waits), waits);

    await page.screenshot({path: join(scratch, 'desktop.png'), fullPage: true});
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // The readings typed by "Use these readings" keep their uncertainties: the report of that
  // one set has its intervals from them, the document cuchilla-report's for the downloaded
  // record with --reading-uncertainty of those uncertainties; after a reload and "Resume"
  // the set has them still. A set typed by hand has none.
  test('the camera\'s uncertainties go with its readings into the report, across a reload', async () => {
    const run = await openPage(browser, server);
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    await waitForScreen(page, /DRO1 zona +1 = mm\. \?/);
    await choosePictures(page, examples, picturesOf(join(examples, 'pictures.toml')));
    const found = (await panelAnalysis(page)).zones;
    await page.click('#camera-use');
    await waitForScreen(page, /Aumento escala Y/);
    await press(page, 'Enter');
    await waitForScreen(page, /Menú Principal/);
    const reported = async () => JSON.parse(await until(page, () => {
      const text = document.getElementById('report').dataset.json;
      return text && JSON.parse(text).uncertainty !== null && text;
    }, null, TIMEOUT_MS));
    const doc = await reported();
    assert.deepEqual(doc.input.reading_uncertainty, found.map((zone) => zone.uncertainty));
    assert.equal(doc.uncertainty.source, 'reading_uncertainty');
    assert.match(await page.textContent('#report-uncertainty-note'), /the camera's uncertainties/);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-record')]);
    const folder = join(scratch, 'carried');
    rmSync(folder, {recursive: true, force: true});
    mkdirSync(folder, {recursive: true});
    await download.saveAs(join(folder, download.suggestedFilename()));
    const native = JSON.parse(execFileSync(cuchillaReport, [
      download.suggestedFilename(), '--sets', 'same-mirror', '--format', 'json', '--reading-uncertainty',
      found.map((zone) => String(zone.uncertainty)).join(',')], {cwd: folder, encoding: 'utf8'}));
    assert.deepEqual(doc, native, 'the document of cuchilla-report --reading-uncertainty');
    assert.ok((await page.textContent('#report-uncertainty-note')).includes(
        `--reading-uncertainty ${found.map((zone) => zone.uncertainty).join(',')}`));

    await page.reload();
    await waitForWait(page, 1);
    await page.waitForSelector('#resume:not([hidden])', {timeout: TIMEOUT_MS});
    await page.click('#resume');
    assert.deepEqual(await reported(), doc, 'the same report after a reload');

    // Readings typed by hand as a second set: the two sets' scatter gives the intervals.
    await typeKeys(page, ['3', '0', 'Enter', '0', '.', '9', 'Enter', '1', '.', '9', 'Enter', 'Enter']);
    const both = JSON.parse(await until(page, () => {
      const text = document.getElementById('report').dataset.json;
      return text && JSON.parse(text).sets.length === 2 && text;
    }, null, TIMEOUT_MS));
    assert.equal(both.uncertainty.source, 'sets');
    assert.equal(both.input.reading_uncertainty, null);
    // The hand-typed set alone has no intervals: the camera's are not its.
    await page.click('#report-sets tr:nth-child(2) button');
    const hand = JSON.parse(await until(page, () => {
      const text = document.getElementById('report').dataset.json;
      return text && JSON.parse(text).sets.length === 1 && text;
    }, null, TIMEOUT_MS));
    assert.equal(hand.uncertainty, null);
    assert.equal(await page.textContent('#report-uncertainty-note'), '');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // A phone's JPEGs are sRGB: the panel takes their light through that curve by default, as
  // cuchilla-report photos does without a tone in the pictures file, and finds a phone's own
  // curve when told to, as tone = "auto" does.
  test('a phone\'s pictures read in their tone, as cuchilla-report photos reads them', async () => {
    const folder = join(scratch, 'phone');
    rmSync(folder, {recursive: true, force: true});
    mkdirSync(folder, {recursive: true});
    const pictures = picturesOf(join(examples, 'pictures.toml'));
    for (const picture of pictures) {
      execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--size', '640x480',
                            ...(picture.reference ? ['--withdrawn'] : ['--position', String(picture.position)]),
                            '--camera', 'tone=s-curve', '--camera', 'contrast=4', '--camera', 'gradient=0.3',
                            '--output', join(folder, picture.file)]);
    }
    const toml = readFileSync(join(examples, 'pictures.toml'), 'utf8');
    assert.match(toml, /^tone = "linear"$/m);
    writeFileSync(join(folder, 'pictures.toml'), toml.replace(/^tone = "linear"$/m, ''));
    writeFileSync(join(folder, 'auto.toml'), toml.replace(/^tone = "linear"$/m, 'tone = "auto"'));
    const run = await openPage(browser, server, undefined, '');
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    await waitForScreen(page, /DRO1 zona +1 = mm\. \?/);
    await choosePictures(page, folder, pictures);
    for (const [tone, file] of [['', 'pictures.toml'], ['auto', 'auto.toml'], ['linear', null]]) {
      if (tone !== '') {
        const before = await page.getAttribute('#camera-readings', 'data-json');
        await page.selectOption('#camera-tone', tone);
        await page.waitForFunction((text) => document.getElementById('camera-readings').dataset.json !== text,
                                   before, {timeout: TIMEOUT_MS});
        await analysed(page);
      }
      const found = await panelAnalysis(page);
      if (file === null) {
        // Taken as linear light, the same pictures read otherwise.
        const srgb = native(join(folder, 'pictures.toml'));
        assert.ok(found.zones.some((zone, i) => Math.abs(zone.reading - srgb.zones[i].reading) > 0.001),
                  'linear light reads otherwise');
        continue;
      }
      const expected = native(join(folder, file));
      assert.equal(found.zones.length, expected.zones.length, tone);
      for (const [i, zone] of found.zones.entries()) {
        assert.ok(Math.abs(zone.reading - expected.zones[i].reading) <= READING_TOLERANCE,
                  `${tone || 'default'}, zone ${i + 1}: ${zone.reading}, cuchilla-report ${expected.zones[i].reading}`);
      }
      assert.equal('tone' in found, tone === 'auto', 'the curve found is given when asked for');
    }
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // A picture unlike the others (here under-exposed) is flagged beside it with its reason
  // and left out of the fits, as cuchilla-report photos leaves it out, until kept.
  test('a picture unlike the others is flagged with its reason and left out until kept', async () => {
    const folder = join(scratch, 'flagged');
    rmSync(folder, {recursive: true, force: true});
    mkdirSync(folder, {recursive: true});
    const pictures = picturesOf(join(examples, 'pictures.toml'));
    for (const picture of pictures) {
      writeFileSync(join(folder, picture.file), readFileSync(join(examples, picture.file)));
    }
    writeFileSync(join(folder, 'pictures.toml'), readFileSync(join(examples, 'pictures.toml')));
    writeFileSync(join(folder, 'test.toml'), readFileSync(join(examples, 'test.toml')));
    execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--position', '1.8', '--size',
                          '640x480', '--camera', 'gain=0.3', '--output', join(folder, 'dark.jpg')]);
    writeFileSync(join(folder, 'p21.jpg'), readFileSync(join(folder, 'dark.jpg')));
    const expected = native(join(folder, 'pictures.toml'));
    const bad = expected.pictures.findIndex((p) => p.file === 'p21.jpg');
    assert.equal(expected.pictures[bad].used, false);

    const run = await openPage(browser, server);
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    await waitForScreen(page, /DRO1 zona +1 = mm\. \?/);
    await choosePictures(page, folder, pictures);
    const row = page.locator('#camera-pictures tr').nth(bad + 2);  // the heading, the reference
    await page.waitForFunction((n) => document.querySelectorAll('#camera-pictures tr')[n]
                                          ?.querySelector('.camera-flag') !== null,
                               bad + 2, {timeout: TIMEOUT_MS}).catch(async (error) => {
      const said = await page.textContent('#camera-message');
      const checks = (await page.getAttribute('#camera-readings', 'data-json'))?.slice(-2000);
      throw new Error(`${error.message}\nthe panel says "${said}"; its analysis ends ${checks}; ` +
                      `the page: ${run.errors.join("; ")}`);
    });
    assert.match(await row.locator('.camera-flag').textContent(), new RegExp(
        expected.pictures[bad].reason.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    assert.equal(await page.locator('.camera-flag').count(), 1, 'only the bad picture flagged');
    const left = await panelAnalysis(page);
    for (const [i, zone] of left.zones.entries()) {
      assert.ok(!zone.pictures_used.includes(bad), `zone ${i + 1} leaves it out`);
      assert.ok(Math.abs(zone.reading - expected.zones[i].reading) <= READING_TOLERANCE,
                `zone ${i + 1}: ${zone.reading}, cuchilla-report ${expected.zones[i].reading}`);
    }
    // Kept, it is in the fits again, and still flagged.
    await row.locator('.camera-keep').check();
    await page.waitForFunction((n) => {
      const text = document.getElementById('camera-readings').dataset.json;
      return text && JSON.parse(text).pictures[n].used;
    }, bad, {timeout: TIMEOUT_MS});
    await analysed(page);
    const kept = await panelAnalysis(page);
    assert.ok(kept.zones[2].pictures_used.includes(bad), 'zone 3 uses the kept picture');
    assert.ok(await page.locator('#camera-pictures tr').nth(bad + 2).locator('.camera-keep').isChecked());
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // With a zone refused (here zone 3: every picture before its null), a flagged picture is
  // shown beside it all the same, with the reason cuchilla-report gives for it: it may be
  // what the zone lacks.
  test('a flagged picture is shown when a zone is refused', async () => {
    const folder = join(scratch, 'refused');
    rmSync(folder, {recursive: true, force: true});
    mkdirSync(folder, {recursive: true});
    const early = picturesOf(join(examples, 'pictures.toml')).filter((p) => p.reference || p.position <= 1.5);
    for (const picture of early) {
      writeFileSync(join(folder, picture.file), readFileSync(join(examples, picture.file)));
    }
    const bad = early.find((p) => p.position === 1.2).file;
    execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--position', '1.2', '--size',
                          '640x480', '--camera', 'gain=0.3', '--output', join(folder, bad)]);
    const toml = readFileSync(join(examples, 'pictures.toml'), 'utf8').split('[[pictures]]');
    const earlyToml = join(folder, 'pictures.toml');
    writeFileSync(earlyToml, [toml[0], ...toml.slice(1).filter((block) => {
      const position = /position = (-?[\d.]+)/.exec(block);
      return position === null || Number(position[1]) <= 1.5;
    })].join('[[pictures]]'));
    writeFileSync(join(folder, 'test.toml'), readFileSync(join(examples, 'test.toml')));
    let said = '';
    try {
      execFileSync(cuchillaReport, ['photos', earlyToml], {encoding: 'utf8', stdio: 'pipe'});
    } catch (error) {
      said = error.stderr;
    }
    const reason = new RegExp(`${bad.replace('.', '\\.')}: (.+) \\(left out\\)`).exec(said)?.[1];
    assert.ok(reason, `cuchilla-report flags ${bad}: ${said}`);
    assert.match(said, /zone 3: every picture is before its null/);

    const run = await openPage(browser, server);
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    await waitForScreen(page, /DRO1 zona +1 = mm\. \?/);
    await choosePictures(page, folder, early);
    assert.match(await page.textContent('#camera-message'), /zone 3: every picture is before its null/);
    const row = page.locator('#camera-pictures tr', {hasText: bad});
    await row.locator('.camera-flag').waitFor({timeout: TIMEOUT_MS});
    const flag = await row.locator('.camera-flag').textContent();
    assert.ok(flag.endsWith(`— ${reason}`), `the panel says "${flag}", cuchilla-report "${reason}"`);
    assert.equal(await page.locator('.camera-flag').count(), 1, 'only the bad picture flagged');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // Several pictures chosen together ask for a knife position each: from a number with
  // decimals in the file's name, else from the first position step by step (the field's
  // position to begin with); kept only once every position is a number and none repeats;
  // the reference is one picture alone. Kept at their positions, the readings are
  // cuchilla-report's for the same pictures.
  // The pictures kept stay in the browser: after a reload, before the mirror is typed
  // again, the panel lists them at their positions and shows the same analysis (the disc,
  // every picture's balances, the readings), which goes into no other test; once cleared,
  // a reload finds none.
  test('the pictures kept, their balances and readings, shown again after a reload', async () => {
    const run = await openPage(browser, server);
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    await waitForScreen(page, /DRO1 zona +1 = mm\. \?/);
    const pictures = picturesOf(join(examples, 'pictures.toml'));
    await choosePictures(page, examples, pictures);
    const before = await panelAnalysis(page);
    const listed = () => page.$$eval('#camera-pictures tr', (rows) => rows.map(
        (row) => Array.from(row.cells, (cell) => cell.textContent)));
    const list = await listed();
    assert.equal(list.length, 1 + pictures.length);
    await page.reload();
    await waitForWait(page, 1);
    await page.waitForFunction(() => document.getElementById('camera-readings').dataset.json !== '', null,
                               {timeout: TIMEOUT_MS});
    await analysed(page);
    assert.deepEqual(await listed(), list, 'the list after the reload');
    assert.deepEqual(await panelAnalysis(page), before, 'the analysis after the reload');
    // Those readings are for the test kept: with none typed yet they go nowhere.
    const waits = await page.evaluate(() => Module.page.waits);
    await page.click('#camera-use');
    await page.waitForFunction(() => /mirror and its zones/.test(document.getElementById('camera-message').textContent),
                               null, {timeout: TIMEOUT_MS});
    assert.equal(await page.evaluate(() => Module.page.waits), waits, 'nothing typed');
    await page.click('#camera-clear');
    await analysed(page);
    await page.reload();
    await waitForWait(page, 1);
    await page.waitForSelector('#camera-panel:not([hidden])', {state: 'attached', timeout: TIMEOUT_MS});
    await analysed(page);
    assert.deepEqual(await listed(), [], 'nothing kept once cleared');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  test('several pictures chosen together: a position each, then the readings of cuchilla-report',
       async () => {
    const expected = native(join(examples, 'pictures.toml'));
    const run = await openPage(browser, server);
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    await waitForScreen(page, /DRO1 zona +1 = mm\. \?/);
    const pictures = picturesOf(join(examples, 'pictures.toml'));
    const knifeIn = pictures.filter((p) => !p.reference);
    const rows = () => page.$$eval('#camera-batch-table input', (inputs) => inputs.map((i) => i.value));
    const kept = () => page.locator('#camera-pictures tr').count();

    // The reference is one picture: two chosen as the reference are refused, nothing kept.
    await page.check('#camera-reference');
    await page.setInputFiles('#camera-files', [join(examples, 'ref.jpg'), join(examples, 'p01.jpg')]);
    await page.waitForFunction(() => document.getElementById('camera-message').textContent !== '');
    assert.match(await page.textContent('#camera-message'), /reference is one picture/);
    assert.ok(await page.isHidden('#camera-batch'));
    assert.equal(await kept(), 0);
    await page.setInputFiles('#camera-files', join(examples, 'ref.jpg'));
    await page.waitForFunction(() => document.querySelectorAll('#camera-pictures tr').length === 2);

    // Names with a position in them give it (a comma for the point, a sign); the others
    // step from the first.
    const named = join(scratch, 'named');
    mkdirSync(named, {recursive: true});
    const copies = [['knife -0.20 mm.jpg', 'p01.jpg'], ['knife 1,85.jpg', 'p02.jpg'], ['p03.jpg', 'p03.jpg']];
    for (const [name, from] of copies) writeFileSync(join(named, name), readFileSync(join(examples, from)));
    await page.fill('#camera-position', '0.5');
    await page.setInputFiles('#camera-files', copies.map(([name]) => join(named, name)));
    await page.waitForSelector('#camera-batch:not([hidden])');
    assert.deepEqual(await rows(), ['-0.2', '1.85', ''], 'a named row each, the third stepped with no step');
    await page.fill('#camera-batch-step', '0.1');
    await page.locator('#camera-batch-step').dispatchEvent('input');
    assert.deepEqual(await rows(), ['-0.2', '1.85', '0.7'], 'the third from the first, two steps on');
    await page.click('#camera-batch-cancel');
    assert.ok(await page.isHidden('#camera-batch'));
    assert.equal(await kept(), 2, 'nothing kept on Cancel');

    // Every picture of the worked example at once, the field at the first one's position:
    // a repeated position is refused, then the step fills them all.
    await page.fill('#camera-position', String(knifeIn[0].position));
    await page.setInputFiles('#camera-files', knifeIn.map((p) => join(examples, p.file)));
    await page.waitForSelector('#camera-batch:not([hidden])');
    const inputs = page.locator('#camera-batch-table input');
    assert.equal(await inputs.count(), knifeIn.length);
    await page.fill('#camera-batch-step', '0');
    await page.locator('#camera-batch-step').dispatchEvent('input');
    await page.click('#camera-batch-keep');
    assert.match(await page.textContent('#camera-message'), /position of each picture/);
    assert.equal(await kept(), 2);
    await page.fill('#camera-batch-step', '0.1');
    await page.locator('#camera-batch-step').dispatchEvent('input');
    assert.deepEqual((await rows()).map(Number), knifeIn.map((p) => p.position));
    await page.click('#camera-batch-keep');
    await page.waitForFunction((n) => document.querySelectorAll('#camera-pictures tr').length === n,
                               2 + knifeIn.length, {timeout: TIMEOUT_MS});
    await analysed(page);
    const found = await panelAnalysis(page);
    assert.equal(found.zones.length, expected.zones.length);
    for (const [i, zone] of found.zones.entries()) {
      assert.ok(Math.abs(zone.reading - expected.zones[i].reading) <= READING_TOLERANCE,
                `zone ${i + 1}: reading ${zone.reading}, cuchilla-report ${expected.zones[i].reading}`);
    }
    assert.deepEqual(run.errors, []);
    await run.close();
  });

    test('a zone without pictures on both sides of its null is named with the side to add pictures on',
       async () => {
    // A phone in Spanish.
    const run = await openPage(browser, server, {viewport: {width: 390, height: 844}, isMobile: true,
                                                 hasTouch: true, locale: 'es-ES'});
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    // Up to 1.5 mm: zone 3 (null 1.90 mm) has every picture before its null.
    const early = picturesOf(join(examples, 'pictures.toml')).filter((p) => p.reference || p.position <= 1.5);
    await choosePictures(page, examples, early);
    // The program's own message, as `cuchilla-report photos` says it in Spanish of the same
    // pictures.
    const toml = readFileSync(join(examples, 'pictures.toml'), 'utf8').split('[[pictures]]');
    const earlyToml = join(scratch, 'early.toml');
    writeFileSync(earlyToml, [toml[0], ...toml.slice(1).filter((block) => {
      const position = /position = (-?[\d.]+)/.exec(block);
      return position === null || Number(position[1]) <= 1.5;
    }).map((block) => block.replace(/file = "([^"]+)"/, (all, file) => `file = "${join(examples, file)}"`))]
        .join('[[pictures]]'));
    let said = '';
    try {
      execFileSync(cuchillaReport, ['photos', earlyToml], {encoding: 'utf8', stdio: 'pipe',
                                                   env: {...process.env, LANGUAGE: 'es', LANG: 'es_ES.UTF-8'}});
    } catch (error) {
      said = error.stderr.trim().replace(`cuchilla-report: ${earlyToml}: `, '');
    }
    assert.match(said, /^zona 3: todas las fotos están antes de su anulación; añada fotos más allá de 1\.5\d{3} mm$/);
    assert.equal(await page.textContent('#camera-message'), said);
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

describe('the keypad beside the panel', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
  });

  // On a phone the keypad types into the knife position's field while it has the focus
  // (the program's prompt untouched), and into the program again once the screen is
  // tapped; its caption says where each key goes.
  test('the keypad types into the focused field, else into the program, and says which',
       async () => {
    const run = await openPage(browser, server, {viewport: {width: 390, height: 844}, isMobile: true,
                                                 hasTouch: true});
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    await waitForScreen(page, /DRO1 zona +1 = mm\. \?/);
    assert.ok(await page.isVisible('#keypad'), 'the keypad shows on a touch screen');
    const prompt = await screenText(page);
    const target = () => page.getAttribute('#keypad-target', 'data-target');
    assert.equal(await target(), 'program');

    await page.tap('#camera-position');
    await page.fill('#camera-position', '');
    assert.equal(await target(), 'camera-position');
    assert.match(await page.textContent('#keypad-target'), /Knife position \(mm\)/);
    const cases = [
      {keys: ['1', '.', '8'], value: '1.8'},
      {keys: ['Backspace'], value: '1.'},
      {keys: ['-', '2'], value: '1.-2'},  // typed as typed: the field's reading refuses it
      {keys: ['Backspace', 'Backspace', 'Backspace', 'Backspace', 'Backspace', '0'], value: '0'},
    ];
    for (const {keys, value} of cases) {
      for (const key of keys) await page.tap(`#keypad button[data-key="${key}"]`);
      assert.equal(await page.inputValue('#camera-position'), value, keys.join(' '));
      assert.equal(await page.evaluate(() => document.activeElement.id), 'camera-position',
                   'the field keeps the focus');
    }
    assert.equal(await screenText(page), prompt, 'nothing typed into the program');

    // The screen tapped: the keys go to the program again.
    await page.tap('#screen');
    assert.equal(await target(), 'program');
    assert.match(await page.textContent('#keypad-target'), /program/);
    const waits = await page.evaluate(() => Module.page.waits);
    await page.tap('#keypad button[data-key="1"]');
    await waitForWait(page, waits + 1);
    await waitForScreen(page, /DRO1 zona +1 = mm\. \? 1/);
    assert.equal(await page.inputValue('#camera-position'), '0');
    await page.screenshot({path: join(scratch, 'keypad-phone.png'), fullPage: false});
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
    execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--position', String(position),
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
    await typeKeys(page, EXAMPLE_KEYS);
    await page.click('#camera-start');
    await page.waitForFunction(() => window.cuchillaCamera.frames >= 10 && window.cuchillaCamera.disc !== null,
                               null, {timeout: TIMEOUT_MS});
    const first = await page.evaluate(() => window.cuchillaCamera);
    assert.equal(first.balances.length, 3);
    // The reference (knife withdrawn) and the same picture as files, with two more so that
    // the analysis has its balances; the live view then measures on the reference too.
    execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--withdrawn', '--size', '1280x720',
                          '--output', join(scratch, 'reference.png')]);
    const others = [0.0, 2.3].map((p) => {
      const file = join(scratch, `at-${p}.png`);
      execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--position', String(p),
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
    // "Take" keeps the frame at its position; at the position of the file of the same
    // picture it asks first, and once agreed the frame stands in for that file. Declined,
    // nothing changes.
    await page.fill('#camera-position', '1.8');
    const asked = [];
    const answer = (accept) => page.once('dialog', (dialog) => {
      asked.push(dialog.message());
      return accept ? dialog.accept() : dialog.dismiss();
    });
    answer(false);
    await page.click('#camera-take');
    await page.waitForFunction(() => document.getElementById('camera-panel').dataset.state === 'idle');
    assert.equal(await page.locator('#camera-pictures tr').count(), 5, 'declined: nothing replaced');
    answer(true);
    await page.click('#camera-take');
    await page.waitForFunction(() => !document.querySelector('#camera-pictures tr:last-child td:nth-child(2)')
                                         .textContent.endsWith('.png'));
    assert.equal(await page.locator('#camera-pictures tr').count(), 5, 'the frame in place of live.png');
    assert.deepEqual(asked, Array(2).fill('A picture at 1.800 mm is kept already (live.png): replace it?'));
    assert.equal(await page.textContent('#camera-pictures tr:last-child td:nth-child(3)'), '1.800');
    // The field has stepped on by the last step (2.3 mm, then the frame at 1.8 mm).
    assert.equal(await page.inputValue('#camera-position'), '1.3');
    await analysed(page);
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

// Frames taken with "Take" are kept in the browser as their pixels: after a reload the panel
// lists the same pictures, the frames among them, and finds the same readings from them.
describe('frames taken, kept across a reload', () => {
  const KEPT_FILES = [0, 0.5, 1.2, 2.3];  // the files' knife positions, beside the frames'
  let browser;
  before(async () => {
    const png = join(scratch, 'kept-frame.png');
    execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--position', '1.8', '--size', '1280x720',
                          '--output', png]);
    const video = join(scratch, 'kept-frame.y4m');
    y4mOf(png, video, 4);
    execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--withdrawn', '--size', '1280x720',
                          '--output', join(scratch, 'kept-reference.png')]);
    for (const p of KEPT_FILES) {
      execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--position', String(p), '--size',
                            '1280x720', '--output', join(scratch, `kept-at-${p}.png`)]);
    }
    browser = await launch(['--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${video}`,
                            '--use-fake-ui-for-media-stream']);
  });
  after(async () => {
    await browser?.close();
  });

  test('the frames and the readings they gave, the same after a reload', async () => {
    const run = await openPage(browser, server);
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    await choosePictures(page, scratch, [{file: 'kept-reference.png', reference: true},
                                         ...KEPT_FILES.map((p) => ({file: `kept-at-${p}.png`, position: p}))]);
    await page.click('#camera-start');
    await page.waitForFunction(() => window.cuchillaCamera.frames >= 3 && window.cuchillaCamera.disc !== null,
                               null, {timeout: TIMEOUT_MS});
    // Two frames of the one picture the fake camera shows, at 1.8 and 1.81 mm (a step the
    // pictures' checks take for the picture's own).
    for (const position of ['1.8', '1.81']) {
      const rows = await page.locator('#camera-pictures tr').count();
      await page.fill('#camera-position', position);
      await page.click('#camera-take');
      await page.waitForFunction((n) => document.querySelectorAll('#camera-pictures tr').length === n,
                                 rows + 1, {timeout: TIMEOUT_MS});
      await analysed(page);
    }
    await page.click('#camera-start');
    const listed = () => page.$$eval('#camera-pictures tr', (rows) => rows.map(
        (row) => Array.from(row.cells, (cell) => cell.textContent)));
    const list = await listed();
    assert.deepEqual(list.slice(-2).map((cells) => cells[2]), ['1.800', '1.810'], 'the frames at their positions');
    assert.ok(list.slice(-2).every((cells) => !cells[1].endsWith('.png')), 'the frames, not files');
    const before = await panelAnalysis(page);
    assert.equal(before.balances.length, KEPT_FILES.length + 2, 'the frames analysed with the files');
    await page.reload();
    await waitForWait(page, 1);
    await page.waitForFunction(() => document.getElementById('camera-readings').dataset.json !== '', null,
                               {timeout: TIMEOUT_MS});
    await analysed(page);
    assert.deepEqual(await listed(), list, 'the same pictures after the reload');
    assert.deepEqual(await panelAnalysis(page), before, 'the same balances and readings after the reload');
    await page.click('#camera-clear');
    await analysed(page);
    assert.deepEqual(run.errors, []);
    await run.close();
  });
});

// With the knife withdrawn every window passes the full light: the view shows them as the
// reference, in its own colour, and none as balanced (green) or off balance (yellow, blue).
describe('the live view with the knife withdrawn', () => {
  let browser;
  before(async () => {
    const png = join(scratch, 'withdrawn.png');
    execFileSync(cuchillaReport, ['simulate', join(examples, 'test.toml'), '--withdrawn', '--size', '1280x720',
                          '--output', png]);
    const video = join(scratch, 'withdrawn.y4m');
    y4mOf(png, video, 4);
    browser = await launch(['--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${video}`,
                            '--use-fake-ui-for-media-stream']);
  });
  after(async () => {
    await browser?.close();
  });

  // How many of the bars' pixels are each colour a window can show.
  async function barColours(page) {
    return page.evaluate(() => {
      const bars = document.getElementById('camera-bars');
      const data = bars.getContext('2d').getImageData(0, 0, bars.width, bars.height).data;
      const named = {reference: [235, 235, 235], balanced: [40, 220, 60], lighter: [255, 220, 0],
                     darker: [60, 110, 255]};
      const counts = Object.fromEntries(Object.keys(named).map((name) => [name, 0]));
      for (let i = 0; i < data.length; i += 4) {
        for (const [name, [r, g, b]] of Object.entries(named)) {
          if (data[i] === r && data[i + 1] === g && data[i + 2] === b) counts[name] += 1;
        }
      }
      return counts;
    });
  }

  test('the windows show as the reference, not as balanced', async () => {
    const run = await openPage(browser, server);
    const {page} = run;
    await typeKeys(page, EXAMPLE_KEYS);
    await page.check('#camera-reference');
    await page.click('#camera-start');
    await page.waitForFunction(() => window.cuchillaCamera.frames >= 5 && window.cuchillaCamera.disc !== null,
                               null, {timeout: TIMEOUT_MS});
    const frames = await page.evaluate(() => window.cuchillaCamera.frames);
    await page.waitForFunction((n) => window.cuchillaCamera.frames >= n + 2, frames, {timeout: TIMEOUT_MS});
    const colours = await barColours(page);
    assert.ok(colours.reference > 0, JSON.stringify(colours));
    assert.deepEqual([colours.balanced, colours.lighter, colours.darker], [0, 0, 0], JSON.stringify(colours));
    assert.equal(await page.evaluate(() => window.cuchillaCamera.shownAs), 'reference');
    assert.match(await page.textContent('#camera-status'), /Knife withdrawn: the reference/);
    await page.locator('#camera-panel').screenshot({path: join(scratch, 'withdrawn.shot.png')});
    assert.deepEqual(run.errors, []);
    await run.close();
  });
});
