// SPDX-License-Identifier: GPL-3.0-or-later
// The web page in Debian's Chromium, typed into with the real keyboard API. For each key
// script the headless program first saves the screen at every wait and its tone log; the
// page must then show, at every wait, exactly those pixels on its canvas and send exactly
// those tones to Web Audio (recorded by wrapping the page's AudioContext).
//
//   node tests/web/page.test.mjs        (after `cmake --build --preset wasm` and the ci build)
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {
  cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, utimesSync,
  writeFileSync,
} from 'node:fs';
import {basename, dirname, join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  cuchilla, launch, parseKeyScript, readScreenPng, reloadWithStorage, root, runHeadless, serve,
  waitForWait, webDir, writeRgbaPng,
} from './support.mjs';

const TICKS_PER_SECOND = 18.2;
const WAIT_TIMEOUT_MS = 60000;  // generous: a slow machine, a cold browser
// The headless runs and, on a failure, the canvas as .actual.png: kept for a look.
const scratch = join(root, 'build/web-test');
rmSync(scratch, {recursive: true, force: true});
mkdirSync(scratch, {recursive: true});

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Records every oscillator the page starts: its type, frequency and start and stop times.
function recordTones() {
  window.recordedTones = [];
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    createOscillator() {
      const oscillator = super.createOscillator();
      const start = oscillator.start.bind(oscillator);
      const stop = oscillator.stop.bind(oscillator);
      const tone = {};
      oscillator.start = (when) => {
        Object.assign(tone, {type: oscillator.type, hz: oscillator.frequency.value, start: when});
        start(when);
      };
      oscillator.stop = (when) => {
        tone.stop = when;
        window.recordedTones.push(tone);
        stop(when);
      };
      return oscillator;
    }
    createGain() {
      const gain = super.createGain();
      window.recordedGains.push(gain);
      return gain;
    }
  };
  window.recordedGains = [];
  // Which keys the page kept from the browser: this listener runs after the page's own.
  window.keysPrevented = [];
  window.addEventListener('keydown', (event) => {
    window.keysPrevented.push({key: event.key, prevented: event.defaultPrevented});
  });
}

// A fresh page with the tone recorder, clipboard access and a log of console errors, in a
// desktop browser or as `device` gives (a phone's viewport, touch).
async function openPage(device = {viewport: {width: 1280, height: 900}},
                        beforeLoad = async () => {}) {
  const context = await browser.newContext(device);
  await beforeLoad(context);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: server.url});
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  // The page is self-contained: every request goes to the page's own server (or is a
  // download the page made itself).
  page.on('request', (request) => {
    if (!['data:', 'blob:' + server.url].some((p) => request.url().startsWith(p)) &&
        !request.url().startsWith(server.url)) {
      errors.push(`request to ${request.url()}`);
    }
  });
  await page.addInitScript(recordTones);
  // (The load event waits for the scripts the first frame loads, which beforeLoad may hold.)
  await page.goto(server.url, {waitUntil: 'domcontentloaded'});
  const historyAtLoad = await page.evaluate(() => history.length);
  return {page, errors, historyAtLoad, close: () => context.close()};
}

// Resolves once the program waits for a key for the nth time (from 1).
async function canvasPixels(page, withData) {
  return page.evaluate(async (withData) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
    return {
      width: canvas.width,
      height: canvas.height,
      hash: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
      data: withData ? Array.from(data) : null,
    };
  }, withData);
}

// The canvas equals the headless PNG pixel for pixel; on a difference the canvas is saved
// beside the reference as .actual.png and the first differing pixel is named.
async function expectCanvas(page, pngFile, what) {
  const expected = readScreenPng(pngFile);
  const shown = await canvasPixels(page, false);
  assert.deepEqual([shown.width, shown.height], [expected.width, expected.height],
                   `${what}: canvas size`);
  if (shown.hash === expected.hash) return;
  const {data} = await canvasPixels(page, true);
  const actualFile = pngFile.replace(/\.png$/, '.actual.png');
  writeRgbaPng(actualFile, shown.width, shown.height, data);
  let index = 0;
  while (index < data.length && data[index] === expected.rgba[index]) ++index;
  const pixel = Math.floor(index / 4);
  assert.fail(`${what}: canvas differs from ${pngFile} first at x=${pixel % shown.width}, ` +
              `y=${Math.floor(pixel / shown.width)}; the canvas is in ${actualFile}`);
}

async function copiedScreenText(page) {
  await page.click('#copy-text');
  await page.waitForFunction(() => document.getElementById('copy-status').textContent !== '',
                             null, {timeout: WAIT_TIMEOUT_MS});
  const text = await page.evaluate(() => navigator.clipboard.readText());
  await page.evaluate(() => { document.getElementById('copy-status').textContent = ''; });
  return text;
}

// The headless tone log as [{hz, seconds}].
function headlessTones(outDir) {
  return readFileSync(join(outDir, 'tones.txt'), 'utf8').split('\n').filter(Boolean).map((line) => {
    const [hz, ticks] = line.split(' ').map(Number);
    return {hz, seconds: ticks / TICKS_PER_SECOND};
  });
}

function expectTones(recorded, expected, what) {
  assert.equal(recorded.length, expected.length, `${what}: number of tones`);
  let end = -Infinity;
  recorded.forEach((tone, i) => {
    assert.equal(tone.type, 'square', `${what}: tone ${i} wave`);
    assert.ok(Math.abs(tone.hz - expected[i].hz) < 1e-3, `${what}: tone ${i} at ${tone.hz} Hz`);
    assert.ok(Math.abs(tone.stop - tone.start - expected[i].seconds) < 1e-6,
              `${what}: tone ${i} lasts ${tone.stop - tone.start} s`);
    assert.ok(tone.start >= end - 1e-9, `${what}: tone ${i} starts before the one before ends`);
    end = tone.stop;
  });
}

// Presses one key. A letter the US layout lacks (ñ, á) is sent as a Spanish keyboard
// sends it, one key event with that character, through Chromium's own input events.
const cdpSessions = new WeakMap();
async function pressKey(page, key) {
  if (key.length > 1 || key.charCodeAt(0) < 0x80) {
    await page.keyboard.press(key);
    return;
  }
  if (!cdpSessions.has(page)) cdpSessions.set(page, await page.context().newCDPSession(page));
  const cdp = cdpSessions.get(page);
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key, text: key, unmodifiedText: key});
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key});
}

// The keys of the on-screen keypad: a step with another key at a "press any key" screen
// becomes the keypad's "any key", a space.
const KEYPAD_KEYS = new Set(['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '-', 'Backspace',
                             'Enter']);
function onKeypad(steps) {
  return steps.map((step) => (KEYPAD_KEYS.has(step.key) ? step
                                                        : {...step, key: ' ', notation: '{Space}'}));
}

// Taps the keypad's button for key, as a finger does.
async function tapKey(page, key) {
  await page.tap(`#keypad button[data-key="${key}"]`);
}

// Types a whole key script into the page, checking the canvas at every wait against the
// headless run of the same script, and the clipboard text at the script's snaps. Returns
// the page, still open, after the last key. `keypad` types by tapping the on-screen keypad
// (the script as onKeypad has it); `device` is openPage's; `prepare(opened)` runs once the
// page is open, before the first key; `atWait(page, n)` at every wait.
async function replay(scriptFile, {copyAt = () => false, status: expectedStatus = 0, keypad = false,
                                   device, beforeLoad, prepare = async () => {},
                                   atWait = async () => {}} = {}) {
  const parsed = parseKeyScript(readFileSync(join(root, scriptFile), 'utf8')).steps;
  const steps = keypad ? onKeypad(parsed) : parsed;
  const outDir = mkdtempSync(join(scratch, 'headless-'));
  const status = runHeadless(steps, outDir);
  assert.equal(status, expectedStatus, `${scriptFile}: the headless run's exit status`);
  // Keys after the program's end (the line end after choice 5) are never waited for.
  let waits = 0;
  while (existsSync(join(outDir, `wait-${waits}.png`))) ++waits;
  assert.ok(waits > 0 && waits <= steps.length);

  const opened = await openPage(device, beforeLoad);
  const {page} = opened;
  await prepare(opened);
  for (let n = 0; n < waits; ++n) {
    const step = steps[n];
    const what = `${scriptFile}, wait ${n}${step.snaps.length ? ` ({snap ${step.snaps}})` : ''}`;
    await waitForWait(page, n + 1);
    await expectCanvas(page, join(outDir, `wait-${n}.png`), what);
    if (copyAt(n, step)) {
      assert.equal(await copiedScreenText(page),
                   readFileSync(join(outDir, `wait-${n}.txt`), 'utf8'), `${what}: copied text`);
    }
    await atWait(page, n, step);
    await (keypad ? tapKey(page, step.key) : pressKey(page, step.key));
  }
  await page.waitForFunction(() => document.getElementById('screen').dataset.state === 'ended',
                             null, {timeout: WAIT_TIMEOUT_MS});
  const tones = await page.evaluate(() => window.recordedTones);
  expectTones(tones, headlessTones(outDir), scriptFile);
  const prevented = await page.evaluate(() => window.keysPrevented);
  assert.deepEqual(prevented.filter((k) => !k.prevented), [], `${scriptFile}: keys let through`);
  return {...opened, outDir, waits, tones};
}

// The texts of the report panel's plot as drawn: each one's words, its size in CSS px,
// whether it lies within the plot, and its box.
function plotTexts(page) {
  return page.$$eval('#report-plot svg text', (all) => {
    const svg = all[0].ownerSVGElement;
    const box = svg.getBoundingClientRect();
    const scale = box.width / svg.viewBox.baseVal.width;
    return all.map((text) => {
      const r = text.getBoundingClientRect();
      return {text: text.textContent, px: Number(getComputedStyle(text).fontSize.replace('px', '')) * scale,
              inside: r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.top >= box.top - 0.5 &&
                      r.bottom <= box.bottom + 0.5,
              box: {left: r.left, top: r.top, right: r.right, bottom: r.bottom}};
    });
  });
}

// The pairs of those texts whose boxes overlap (by more than half a pixel each way).
function overlappingTexts(texts) {
  const pairs = [];
  texts.forEach((a, i) => texts.slice(i + 1).forEach((b) => {
    if (Math.min(a.box.right, b.box.right) - Math.max(a.box.left, b.box.left) > 0.5 &&
        Math.min(a.box.bottom, b.box.bottom) - Math.max(a.box.top, b.box.top) > 0.5) {
      pairs.push([a.text, b.text]);
    }
  }));
  return pairs;
}

// The boxes of the page's parts that lie (partly) outside the viewport's width, and whether
// the page scrolls sideways. A part inside a box that scrolls (a wide table) is reached by
// scrolling that box: that box is held to the viewport instead.
async function overflow(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const outside = [];
    const scrolls = (element) => ['auto', 'scroll'].includes(getComputedStyle(element).overflowX);
    for (const element of document.querySelectorAll('#page *')) {
      let inside = element.parentElement;
      while (inside !== null && !scrolls(inside)) inside = inside.parentElement;
      if (inside !== null) continue;
      const box = element.getBoundingClientRect();
      if (box.width > 0 && (box.left < -0.5 || box.right > width + 0.5)) {
        outside.push(`${element.tagName.toLowerCase()}#${element.id}.${element.className}: ` +
                     `${box.left}..${box.right} of ${width}`);
      }
    }
    return {scrolls: document.documentElement.scrollWidth > width, outside};
  });
}

const PHONE = {viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true,
               deviceScaleFactor: 3};

// The paths at which two JSON values differ: [path, got, wanted] for each leaf.
function jsonDifferences(got, wanted, path = '') {
  if (typeof got !== 'object' || got === null || typeof wanted !== 'object' || wanted === null) {
    return Object.is(got, wanted) ? [] : [[path, got, wanted]];
  }
  if (Array.isArray(got) !== Array.isArray(wanted)) return [[path, got, wanted]];
  const keys = new Set([...Object.keys(got), ...Object.keys(wanted)]);
  return [...keys].flatMap((key) => (key in got && key in wanted
      ? jsonDifferences(got[key], wanted[key], `${path}.${key}`)
      : [[`${path}.${key}`, got[key], wanted[key]]]));
}

const cuchillaReport = join(dirname(cuchilla), '../bin/cuchilla-report');

// cuchilla-report's JSON document for FILE (run in FILE's folder, FILE named as given).
function nativeReport(folder, file, args = []) {
  return JSON.parse(execFileSync(cuchillaReport, [file, '--format', 'json', ...args],
                                 {cwd: folder, encoding: 'utf8'}));
}

// The report panel's document, once it is there.
async function pageReport(page) {
  await page.waitForFunction(() => document.getElementById('report').dataset.json !== '', null,
                             {timeout: WAIT_TIMEOUT_MS});
  return JSON.parse(await page.getAttribute('#report', 'data-json'));
}

// The record the page offers for download, saved in folder.
async function downloadedRecord(page, folder) {
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.click('#download-record')]);
  const file = join(folder, download.suggestedFilename());
  await download.saveAs(file);
  return file;
}

// The page, opened on the test record `file` (written by the native program): resolves
// once its report is shown.
async function openRecord(file) {
  const run = await openPage();
  await waitForWait(run.page, 1);
  await run.page.setInputFiles('#open-record-file', file);
  await run.page.waitForFunction((name) => document.getElementById('report').dataset.json &&
                                           JSON.parse(document.getElementById('report').dataset.json)
                                               .input.file === name,
                                 basename(file), {timeout: WAIT_TIMEOUT_MS});
  return run;
}

// The pages ([width, height] in points) and the words ({text, xMin, yMin, xMax, yMax} in
// points from the page's top left) of a PDF, as poppler's pdftotext reads them.
function pdfWords(pdf) {
  const html = execFileSync('pdftotext', ['-bbox', pdf, '-'], {encoding: 'utf8'});
  const pages = Array.from(html.matchAll(/<page width="([\d.]+)" height="([\d.]+)">/g),
                           (m) => [Number(m[1]), Number(m[2])]);
  const words = Array.from(
      html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
      (m) => ({text: m[5], xMin: Number(m[1]), yMin: Number(m[2]), xMax: Number(m[3]), yMax: Number(m[4])}));
  return {pages, words};
}

describe('the web page', () => {
  test('the worked example: every screen, the copied text at each snap, the graph tones',
       async () => {
    const run = await replay('examples/worked-example.keys',
                             {copyAt: (n, step) => n === 0 || step.snaps.length > 0});
    // The ten tones of the graph: 1000 to 3000 Hz in steps of 500, twice, a tick each.
    const hz = run.tones.map((t) => t.hz);
    assert.deepEqual(hz, [1000, 1500, 2000, 2500, 3000, 1000, 1500, 2000, 2500, 3000]);
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // After the reduction the report panel holds cuchilla-report's own document for the
  // record the page keeps, every field equal; a record written by the native program,
  // opened in the page, gives cuchilla-report's document for that file too.
  test('the report of the worked example: the JSON of cuchilla-report, field by field', async () => {
    const run = await replay('examples/worked-example.keys');
    const {page} = run;
    const shown = await pageReport(page);
    const record = await downloadedRecord(page, run.outDir);
    assert.deepEqual(jsonDifferences(shown, nativeReport(run.outDir, basename(record))), []);
    assert.equal(shown.input.file, basename(record));
    assert.equal(shown.sets.length, 1);
    assert.equal(shown.zones.length, 3);
    // The panel shows the figures, the zones and the plot of that document.
    assert.equal(await page.locator('#report-zones tr').count(), 1 + 3);
    assert.equal(await page.locator('#report-plot svg #profile').count(), 1);

    const native = join(run.outDir, 'native.keys');
    execFileSync(cuchilla, ['--headless', '--keys', join(root, 'examples/worked-example.keys'),
                            '--out', join(run.outDir, 'native'), '--journal', native],
                 {stdio: 'pipe'});
    await page.setInputFiles('#open-record-file', native + '.json');
    await page.waitForFunction(() => JSON.parse(document.getElementById('report').dataset.json)
                                         .input.file === 'native.keys.json');
    assert.deepEqual(jsonDifferences(await pageReport(page),
                                     nativeReport(run.outDir, 'native.keys.json')), []);

    // The mask of the test's zones, printed at true size: 1 unit of the drawing is 1 mm,
    // the mirror's outline measures its diameter, the ruler 100 mm, two openings a zone.
    const svg = await page.evaluate(() => Module.page.maskSvg());
    const sheet = await run.close().then(() => browser.newPage());
    await sheet.setContent(svg);
    const measured = await sheet.evaluate(() => {
      const mm = 96 / 25.4;  // CSS pixels per millimetre
      const root = document.querySelector('svg');
      const ruler = document.getElementById('ruler').getBBox();
      return {
        sheet: [root.getBoundingClientRect().width / mm, root.viewBox.baseVal.width],
        outline: document.getElementById('outline').getBBox().width,
        outlineOnScreen: document.getElementById('outline').getBoundingClientRect().width / mm,
        ruler: ruler.width,
        openings: Array.from(document.querySelectorAll('.opening'), (o) => o.dataset.zone),
      };
    });
    await sheet.close();
    assert.ok(Math.abs(measured.sheet[0] - measured.sheet[1]) < 0.01, `1 unit = 1 mm: ${measured.sheet}`);
    assert.ok(Math.abs(measured.outline - 200) < 1e-6, `the outline: ${measured.outline} mm`);
    assert.ok(Math.abs(measured.outlineOnScreen - 200) < 0.5,
              `the outline as drawn: ${measured.outlineOnScreen} mm`);
    assert.ok(Math.abs(measured.ruler - 100) < 1e-6, `the ruler: ${measured.ruler} mm`);
    assert.deepEqual(measured.openings.sort(), ['1', '1', '2', '2', '3', '3']);
  });

  // A mirror larger than the paper: the mask prints on tiles of the paper, each page its
  // size in millimetres, with its place among the others; laid out in one document (as the
  // print page lays them) the mirror's outline measures its diameter on every page.
  test('the mask of a 400 mm mirror printed on tiles of the paper', async () => {
    const outDir = mkdtempSync(join(scratch, 'large-'));
    const keys = join(outDir, 'large.keys');
    writeFileSync(keys, '\n400\n2000\n3\n-1\n80\n140\n200\n0\n2.4\n5.2\n\n5');
    execFileSync(cuchilla, ['--headless', '--keys', keys, '--out', join(outDir, 'out'),
                            '--journal', join(outDir, 'large.journal')], {stdio: 'pipe'});
    const run = await openPage();
    const {page} = run;
    await waitForWait(page, 1);
    await page.setInputFiles('#open-record-file', join(outDir, 'large.journal.json'));
    await page.waitForFunction(() => document.getElementById('report').dataset.json &&
                                     JSON.parse(document.getElementById('report').dataset.json)
                                         .input.file === 'large.journal.json');
    const pages = await page.evaluate(() => Module.page.maskPages());
    // The paper of the browser's country: Letter in the United States and Canada.
    const paper = /-(US|CA)$/i.test(await page.evaluate(() => navigator.language))
                      ? {name: 'Letter', size: [216, 279]} : {name: 'A4', size: [210, 297]};
    assert.ok(pages.length > 1, `${pages.length} pages`);
    const sheet = await run.close().then(() => browser.newPage());
    await sheet.setContent(pages.map((svg) => svg.replace(/^<\?xml[^>]*>\s*/, '')).join(''));
    const measured = await sheet.evaluate(() => {
      const mm = 96 / 25.4;
      return Array.from(document.querySelectorAll('svg'), (svg, i) => ({
        size: [svg.getBoundingClientRect().width / mm, svg.getBoundingClientRect().height / mm]
                  .map((v) => Math.round(v)).sort((a, b) => a - b),
        outline: document.getElementById(`outline-${i + 1}`).getBBox().width,
        place: Array.from(svg.querySelectorAll('text[font-weight="bold"]')).pop().textContent,
      }));
    });
    await sheet.close();
    measured.forEach(({size, outline, place}, i) => {
      assert.deepEqual(size, paper.size, `page ${i + 1}: ${paper.name}`);
      assert.ok(Math.abs(outline - 400) < 1e-6, `page ${i + 1}: the outline ${outline} mm`);
      assert.match(place, new RegExp(`, page ${i + 1}/${pages.length}$`));
    });
    assert.deepEqual(run.errors, []);
  });

  // A mask that fits one sheet of the paper prints on one sheet at true size, turned as it
  // needs: printed from the print page with the browser's own paper (no size asked of the
  // print), the ruler's 0 and 50 stand 50 mm apart in the PDF.
  test('the mask of a 200 mm mirror printed on one sheet at true size', async () => {
    const outDir = mkdtempSync(join(scratch, 'sheet-'));
    execFileSync(cuchilla, ['--headless', '--keys', join(root, 'examples/worked-example.keys'),
                            '--out', join(outDir, 'out'), '--journal', join(outDir, 'sheet.journal')],
                 {stdio: 'pipe'});
    const run = await openRecord(join(outDir, 'sheet.journal.json'));
    const {page} = run;
    // The print page's own print() is noted (its dialog would hold the page); the PDF is
    // what it prints.
    await page.evaluate(() => {
      const open = window.open;
      window.open = function (...args) {
        const opened = open.apply(window, args);
        if (opened !== null) opened.print = () => { window.maskPrinted = true; };
        return opened;
      };
    });
    const [sheet] = await Promise.all([page.context().waitForEvent('page'), page.click('#print-mask')]);
    await page.waitForFunction(() => window.maskPrinted === true, null, {timeout: WAIT_TIMEOUT_MS});
    const pdf = join(outDir, 'mask.pdf');
    await sheet.pdf({path: pdf, preferCSSPageSize: true});
    const {pages, words} = pdfWords(pdf);
    const mm = 25.4 / 72;  // millimetres per PDF point
    // The ruler's numbers: the row that holds 0, 50 and 100.
    const row = words.filter((w) => ['0', '50', '100'].includes(w.text))
        .filter((w, _, all) => all.filter((o) => Math.abs(o.yMax - w.yMax) < 0.5).length >= 3);
    const centre = (text) => {
      const word = row.find((w) => w.text === text);
      assert.ok(word, `the ruler's ${text} in ${JSON.stringify(row)}`);
      return (word.xMin + word.xMax) / 2 * mm;
    };
    const ruler = centre('50') - centre('0');
    assert.ok(Math.abs(ruler - 50) <= 0.2, `the ruler's 50 mm measure ${ruler.toFixed(2)} mm`);
    assert.equal(pages.length, 1, 'one sheet');
    const [width, height] = pages[0].map((v) => v * mm);
    assert.ok(width > height, `landscape: ${width} x ${height} mm`);
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // New readings of the same mirror (menu choice 3) become the report's second set; the
  // report's options (a fixed source, an inner edge, another wavelength, the RMS zone
  // radius, the median) give what cuchilla-report gives for the same test written as
  // TOML with both sets. The report's script comes late, after both reductions (a slow
  // network): the report is made when it comes.
  test('two reading sets and the report\'s options: the JSON of cuchilla-report', async () => {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const hold = (context) => context.route('**/report.js', async (route) => {
      await held;
      await route.continue();
    });
    const run = await replay('tests/web/two-sets.keys', {beforeLoad: hold});
    const {page} = run;
    assert.equal(await page.getAttribute('#report', 'data-json'), '', 'a report before its script');
    release();
    const recordFile = await downloadedRecord(page, run.outDir);
    const record = JSON.parse(readFileSync(recordFile, 'utf8'));
    assert.equal(record.entries.length, 2);
    const inputs = record.entries[0].inputs;
    const toml = (options) => [
      `diameter = ${inputs.diameter}`, `radius_of_curvature = ${inputs.radius_of_curvature}`,
      `conic = ${inputs.conic}`, `edges = [${inputs.outer_radii.join(', ')}]`, ...options,
      ...record.entries.flatMap((entry) => ['[[readings]]', `values = [${entry.inputs.readings.join(', ')}]`]),
      ''].join('\n');
    const compare = async (options, args, what) => {
      const file = join(run.outDir, 'two-sets.toml');
      writeFileSync(file, toml(options));
      const shown = await pageReport(page);
      const wanted = nativeReport(run.outDir, 'two-sets.toml', args);
      assert.deepEqual(jsonDifferences(shown, wanted).filter(([path]) => path !== '.input.file'),
                       [], what);
      return shown;
    };
    const plain = await compare([], [], 'two sets');
    assert.deepEqual(plain.sets.map((set) => set.name), ['set 1', 'set 2']);
    assert.deepEqual(plain.zones[1].readings, [1.2, 1.1]);
    assert.equal(await page.locator('#report-sets tr').count(), 1 + 2, 'each set listed');
    // The downloaded record gives the page's report on the command line, read as the page
    // reads it.
    assert.deepEqual(jsonDifferences(await pageReport(page),
                                     nativeReport(run.outDir, basename(recordFile), ['--sets', 'same-mirror'])),
                     [], 'the record with --sets same-mirror');

    // The plot's texts, the long line of the mirror and its date among them, each clear of
    // the others and within the plot.
    const texts = await plotTexts(page);
    assert.deepEqual(texts.filter((t) => !t.inside), [], 'the plot\'s texts cut off');
    assert.deepEqual(overlappingTexts(texts), [], 'the plot\'s texts over one another');

    // The downloads: the report's document itself, the plot as SVG (the profile and each
    // set's) and as PNG, the mask as SVG.
    const downloaded = async (button) => {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
      const file = join(run.outDir, download.suggestedFilename());
      await download.saveAs(file);
      return file;
    };
    const reportFile = await downloaded('#download-report');
    assert.match(basename(reportFile), /\.report\.json$/);
    assert.equal(readFileSync(reportFile, 'utf8'), await page.getAttribute('#report', 'data-json'));
    const plot = readFileSync(await downloaded('#download-plot-svg'), 'utf8');
    assert.match(plot, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
    assert.equal((plot.match(/<path /g) || []).length, 1 + 2, 'the profile and each set\'s');
    assert.match(plot, /Millies-Lacroix/, 'the band\'s panel');
    // The plot kept on its own names the mirror and the test's date (the journal's start).
    const [, day, hour, minute] = /^(\d{4}-\d\d-\d\d)T(\d\d)-(\d\d)/.exec(basename(recordFile));
    // The journal is named by the browser's clock when it started: within a day of now.
    const started = new Date(`${day}T${hour}:${minute}`);
    assert.ok(Math.abs(started - Date.now()) < 86400e3, `${basename(recordFile)} is named by the time now`);
    const {diameter, radius_of_curvature: radius, units} = plain.input;
    assert.ok(plot.includes(` ${diameter} ${units}, R ${radius} ${units}   ${day} ${hour}:${minute}`),
              'the mirror and the date in the plot');
    const png = readScreenPng(await downloaded('#download-plot-png'));
    // The layout of `cuchilla-report --plot --tolerance` (the profile and the readings within
    // the band), drawn at twice its size.
    execFileSync(cuchillaReport, [basename(recordFile), '--sets', 'same-mirror', '--plot', 'native.svg',
                                  '--tolerance'], {cwd: run.outDir});
    const size = readFileSync(join(run.outDir, 'native.svg'), 'utf8').match(/width="([\d.]+)pt" height="([\d.]+)pt"/);
    assert.deepEqual([png.width, png.height], [2 * Number(size[1]), 2 * Number(size[2])]);
    // The zone table as `cuchilla-report --format csv` writes it.
    assert.equal(readFileSync(await downloaded('#download-csv'), 'utf8'),
                 execFileSync(cuchillaReport, [basename(recordFile), '--sets', 'same-mirror', '--format', 'csv'],
                              {cwd: run.outDir, encoding: 'utf8'}));
    const mask = readFileSync(await downloaded('#download-mask'), 'utf8');
    assert.equal(mask, await page.evaluate(() => Module.page.maskSvg()));
    assert.equal((mask.match(/class="opening"/g) || []).length, 2 * 3);

    await page.selectOption('#option-source', 'fixed');
    await page.fill('#option-inner-edge', '10');
    await page.fill('#option-wavelength', '632.8');
    await page.selectOption('#option-zone-radius', 'rms');
    await page.selectOption('#option-average', 'median');
    await page.locator('#option-average').dispatchEvent('change');
    await page.waitForFunction(() => JSON.parse(document.getElementById('report').dataset.json)
                                         .input.wavelength_nm === 632.8);
    const chosen = await compare(['source = "fixed"', 'inner_edge = 10', 'wavelength_nm = 632.8'],
                                 ['--zone-radius', 'rms', '--average', 'median'], 'the options');
    assert.deepEqual([chosen.input.source, chosen.input.inner_edge, chosen.input.zone_radius,
                      chosen.input.average], ['fixed', 10, 'rms', 'median']);
    // Every cell of the panel's zone table is the document's, at that wavelength: each
    // zone's number, h, T, each set's reading, the reading, σ, e, the height in waves and in
    // nm (the height in waves times the wavelength), and the outlier's mark.
    const cells = await page.$$eval('#report-zones tr', (rows) => rows.slice(1).map(
        (row) => Array.from(row.cells, (cell) => cell.textContent)));
    const wanted = chosen.zones.map((zone, i) => [
      String(i + 1), zone.h.toFixed(2), zone.theoretical.toFixed(3),
      ...zone.readings.map((x) => x.toFixed(3)), zone.reading.toFixed(3), zone.spread.toFixed(3),
      zone.error.toFixed(3), zone.height.toFixed(4), (zone.height * 632.8).toFixed(1),
      zone.outlier ? '!' : '']);
    assert.deepEqual(cells, wanted, 'the zone table at 632.8 nm');
    assert.ok(chosen.zones.some((zone) => (zone.height * 632.8).toFixed(1) !== (zone.height * 560).toFixed(1)),
              'a height whose nm tell the two wavelengths apart');
    // A value the report refuses (an inner edge past the first zone's edge) is said.
    await page.fill('#option-inner-edge', '50');
    await page.locator('#option-inner-edge').dispatchEvent('change');
    await page.waitForFunction(() => document.getElementById('report-problem').textContent !== '');
    assert.equal(await page.getAttribute('#report', 'data-json'), '');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // A mistyped reading (26 for 2.6) and the readings typed again (menu choice 3): the panel
  // names the far set, leaves it out at a click, says which sets it used and the command
  // that gives the same report, and the downloaded record on that command line gives the
  // panel's document; put back, the report is that of both sets again.
  test('a mistyped set left out and put back: the JSON of cuchilla-report --drop-set', async () => {
    const run = await replay('tests/web/mistyped-set.keys');
    const {page} = run;
    // The report once both sets are in it (the first reduction's has one).
    await page.waitForFunction(() => {
      const json = document.getElementById('report').dataset.json;
      return json !== '' && JSON.parse(json).sets.length === 2;
    }, null, {timeout: WAIT_TIMEOUT_MS});
    const both = await pageReport(page);
    assert.deepEqual(both.far_set, {number: 1, name: 'set 1'});
    const recordFile = await downloadedRecord(page, run.outDir);
    const record = basename(recordFile);
    const native = (args) => nativeReport(run.outDir, record, ['--sets', 'same-mirror', ...args]);
    assert.deepEqual(jsonDifferences(both, native([])), [], 'both sets');
    // Errors of many waves in waves, an interval from 0 with its 0.
    const figures = await page.textContent('#report-figures');
    assert.doesNotMatch(figures, /λ\/0\.|—,/, figures);
    assert.match(figures, /wavefront \d+\.\d\d λ/, figures);
    const notes = () => page.textContent('#report-set-notes');
    assert.match(await notes(), /set 1.*far/);
    assert.match(await notes(), /uses sets 1, 2/);
    const shown = async (dropped) => {
      await page.waitForFunction((wanted) => {
        const json = document.getElementById('report').dataset.json;
        return json !== '' && JSON.stringify((JSON.parse(json).dropped_sets || []).map((set) => set.number)) === wanted;
      }, JSON.stringify(dropped), {timeout: WAIT_TIMEOUT_MS});
      return pageReport(page);
    };
    await page.click('#report-set-notes .far-set button');
    const without = await shown([1]);
    assert.deepEqual(without.dropped_sets, [{number: 1, name: 'set 1'}]);
    assert.deepEqual(jsonDifferences(without, native(['--drop-set', '1'])), [], 'set 1 left out');
    assert.deepEqual(without.zones.map((zone) => zone.readings), [[0], [1.1], [2.5]]);
    assert.match(await notes(), /uses sets 2\./);
    assert.doesNotMatch(await notes(), /far/);
    assert.ok((await notes()).includes(`cuchilla-report ${record} --sets same-mirror --drop-set 1`),
              await notes());
    assert.equal(await page.textContent('#report-sets tr:nth-child(2) button'), 'Put back');
    assert.ok(await page.isDisabled('#report-sets tr:nth-child(3) button'), 'the last set stays');
    await page.click('#report-sets tr:nth-child(2) button');
    assert.deepEqual(jsonDifferences(await shown([]), both), [], 'put back');
    // The other set left out by its own row's button.
    await page.click('#report-sets tr:nth-child(3) button');
    assert.deepEqual(jsonDifferences(await shown([2]), native(['--drop-set', '2'])),
                     [], 'set 2 left out');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // One set of readings has intervals from one reading's uncertainty stated in the panel:
  // the document is cuchilla-report's for the downloaded record with --reading-uncertainty,
  // the figures show the intervals, and the panel gives that command line; cleared, the
  // report has none again.
  // The report panel's document once `text` is stated as the reading uncertainty of a test
  // of three zones (one value for all of them, or none).
  async function statedReport(page, text) {
    await page.fill('#option-reading-uncertainty', text);
    await page.locator('#option-reading-uncertainty').dispatchEvent('change');
    await page.waitForFunction((wanted) => {
      const json = document.getElementById('report').dataset.json;
      return json !== '' && JSON.stringify(JSON.parse(json).input.reading_uncertainty) === wanted;
    }, JSON.stringify(text === '' ? null : Array(3).fill(Number(text))), {timeout: WAIT_TIMEOUT_MS});
    return pageReport(page);
  }

  test('one set\'s intervals from a stated reading uncertainty: cuchilla-report --reading-uncertainty',
       async () => {
    const run = await replay('examples/worked-example.keys');
    const {page} = run;
    const plain = await pageReport(page);
    assert.equal(plain.uncertainty, null);
    const record = basename(await downloadedRecord(page, run.outDir));
    const stated = (text) => statedReport(page, text);
    const doc = await stated('0.01');
    assert.deepEqual(jsonDifferences(doc, nativeReport(run.outDir, record,
                                                       ['--sets', 'same-mirror', '--reading-uncertainty', '0.01'])),
                     [], 'the document with --reading-uncertainty 0.01');
    assert.equal(doc.uncertainty.source, 'reading_uncertainty');
    assert.equal(await page.locator('#report-sets tr').count(), 0, 'one set: no list of sets');
    const note = await page.textContent('#report-uncertainty-note');
    assert.ok(note.includes('the stated uncertainty: ±0.0100, 0.0100, 0.0100 mm'), note);
    assert.ok(note.endsWith(`cuchilla-report ${record} --sets same-mirror --reading-uncertainty 0.01,0.01,0.01`),
              note);
    const [lo, hi] = doc.best_parabola.wavefront_pv_waves_interval;
    const figures = await page.textContent('#report-figures');
    assert.ok(figures.includes(`[λ/${(1 / lo).toFixed(1)}, λ/${(1 / hi).toFixed(1)}]`), figures);
    assert.deepEqual(jsonDifferences(await stated(''), plain), [], 'cleared: no intervals');
    assert.equal(await page.textContent('#report-uncertainty-note'), '');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // A perfect paraboloid's readings with a stated uncertainty: its P-Vs and RMS are at the
  // readings' noise floor, and the panel shows the document's upper bounds from 0 (the Strehl
  // ratio's up to 1), the document cuchilla-report's.
  test('a perfect mirror\'s figures at the noise floor: their bounds as cuchilla-report gives them',
       async () => {
    const run = await replay('tests/web/perfect.keys');
    const {page} = run;
    const record = basename(await downloadedRecord(page, run.outDir));
    const doc = await statedReport(page, '0.05');
    assert.deepEqual(jsonDifferences(doc, nativeReport(run.outDir, record,
                                                       ['--sets', 'same-mirror', '--reading-uncertainty', '0.05'])),
                     [], 'the document with --reading-uncertainty 0.05');
    assert.equal(doc.uncertainty.sets_for_ten_percent, 0);
    const figures = await page.textContent('#report-figures');
    for (const [lo, hi] of [doc.best_parabola.wavefront_pv_waves_interval, doc.rms.wavefront_waves_interval]) {
      assert.equal(lo, 0);
      assert.ok(hi > 0 && figures.includes(`[0, λ/${(1 / hi).toFixed(1)}]`), figures);
    }
    const strehl = doc.rms.strehl_interval;
    assert.ok(strehl[0] < 1 && strehl[1] === 1, `${strehl}`);
    assert.ok(figures.includes(`[${strehl[0].toFixed(3)}, 1.000]`), figures);
    await page.screenshot({path: join(scratch, 'noise-floor.png'), fullPage: true});
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // A phone held upright: the keypad shows by itself (a touch screen, no keyboard) below a
  // screen as wide as the phone, thumb-sized; the worked example typed by tapping it alone
  // gives the headless program's screens and tones, and nothing leaves the viewport.
  test('a phone: the worked example tapped on the keypad, nothing overflows', async () => {
    const geometry = async (page) => page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return {stage: box('stage'), keypad: box('keypad'), width: innerWidth,
              keys: Array.from(document.querySelectorAll('#keypad button'), (button) => [
                button.dataset.key, button.getBoundingClientRect().width,
                button.getBoundingClientRect().height])};
    });
    const run = await replay('examples/worked-example.keys', {
      keypad: true,
      device: PHONE,
      prepare: async ({page}) => {
        await waitForWait(page, 1);
        const {stage, keypad, width, keys} = await geometry(page);
        assert.deepEqual([stage.left, stage.width, stage.height], [0, width, Math.floor(width * 3 / 4)],
                         'the screen takes the phone\'s width, at 4:3');
        assert.ok(keypad.top >= stage.bottom && keypad.width > 0, 'the keypad below the screen');
        assert.deepEqual(keys.map(([key]) => key).sort(),
                         [' ', '-', '.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                          'Backspace', 'Enter']);
        assert.deepEqual(keys.filter(([, w, h]) => w < 48 || h < 48), [], 'thumb-sized keys');
        assert.equal(await page.getAttribute('#keypad-toggle', 'aria-pressed'), 'true');
      },
      atWait: async (page, n, step) => {
        if (n === 0 || step.snaps.length > 0) {
          assert.deepEqual(await overflow(page), {scrolls: false, outside: []},
                           `wait ${n}: nothing overflows`);
        }
      },
    });
    // The page's own controls by touch: the help folds and unfolds, mute toggles, and the
    // report (there since the reduction) fits too.
    const {page} = run;
    const helpOpen = () => page.evaluate(() => document.getElementById('help').open);
    await page.tap('#help summary');
    assert.equal(await helpOpen(), false);
    await page.tap('#help summary');
    assert.equal(await helpOpen(), true);
    await page.tap('#mute');
    assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true');
    assert.ok(await page.isVisible('#report-panel'));
    assert.deepEqual(await overflow(page), {scrolls: false, outside: []}, 'at the end');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // A tablet upright and sideways: the worked example tapped on the keypad, nothing leaves
  // the viewport at any step (the screens, the report panel, the camera panel, the tests
  // kept in the browser), the keys thumb-sized, and the plot's texts at least 11 CSS px,
  // none cut off (the plot's box scrolls sideways to the rest).
  for (const viewport of [{width: 768, height: 1024}, {width: 1024, height: 768}]) {
    test(`a tablet ${viewport.width} x ${viewport.height}: every step fits, the plot readable`, async () => {
      const device = {viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 2, locale: 'es-ES'};
      const run = await replay('examples/worked-example.keys', {
        keypad: true,
        device,
        atWait: async (page, n, step) => {
          if (n === 0 || step.snaps.length > 0) {
            assert.deepEqual(await overflow(page), {scrolls: false, outside: []}, `wait ${n}: nothing overflows`);
          }
        },
      });
      const {page} = run;
      await pageReport(page);
      await page.waitForSelector('#camera-panel:not([hidden])', {state: 'attached', timeout: WAIT_TIMEOUT_MS});
      await page.tap('#journals summary');
      await page.waitForSelector('#journal-list tr', {timeout: WAIT_TIMEOUT_MS});
      assert.deepEqual(await overflow(page), {scrolls: false, outside: []}, 'the panels');
      const keys = await page.$$eval('#keypad button', (buttons) => buttons.map((button) => [
        button.dataset.key, button.getBoundingClientRect().width, button.getBoundingClientRect().height]));
      assert.deepEqual(keys.filter(([, w, h]) => w < 48 || h < 48), [], 'thumb-sized keys');
      const texts = await page.$$eval('#report-plot svg text', (all) => {
        const svg = all[0].ownerSVGElement;
        const box = svg.getBoundingClientRect();
        const scale = box.width / svg.viewBox.baseVal.width;
        return all.map((text) => {
          const r = text.getBoundingClientRect();
          return {text: text.textContent, px: Number(getComputedStyle(text).fontSize.replace('px', '')) * scale,
                  inside: r.left >= box.left - 0.5 && r.right <= box.right + 0.5};
        });
      });
      assert.deepEqual(texts.filter((t) => t.px < 11 || !t.inside), [], 'the plot\'s texts');
      // Each figure on one line, its number beside its name and λ.
      const wrapped = await page.$$eval('#report-figures td + td', (cells) => cells.filter((cell) => {
        const range = document.createRange();
        range.selectNodeContents(cell);
        return new Set(Array.from(range.getClientRects(), (line) => Math.round(line.top))).size > 1;
      }).map((cell) => cell.textContent));
      assert.deepEqual(wrapped, [], 'the figures\' cells');
      await page.screenshot({path: join(scratch, `tablet-${viewport.width}.png`), fullPage: true});
      assert.deepEqual(run.errors, []);
      await run.close();
    });
  }

  // The report panel on a Spanish phone: the zone table fits, its first columns the ones
  // that matter and the rest behind "more"; each header says what its column holds when
  // tapped; and no word of the page the user reads (the panel, the plot, the help) is
  // English.
  test('a Spanish phone: the zone table fits, "more" columns, headers explained, no English', async () => {
    const run = await replay('examples/worked-example.keys', {keypad: true, device: {...PHONE, locale: 'es-ES'}});
    const {page} = run;
    await pageReport(page);
    const headers = () => page.$$eval('#report-zones th', (cells) => cells.filter(
        (cell) => cell.getBoundingClientRect().width > 0).map((cell) => cell.textContent));
    const fits = () => page.$eval('#report-zones', (table) => table.scrollWidth <= table.clientWidth &&
                                  table.getBoundingClientRect().right <= innerWidth);
    assert.deepEqual(await headers(), ['Zona', 'h (mm)', 'x', 'e', 'H (λ)'], 'a phone\'s columns');
    assert.ok(await fits(), 'the table fits the phone');
    assert.ok(await page.isVisible('#report-zones-more'));
    // The plot's title leads with the surface P-V that the curve shows, the wavefront's
    // beside it, named.
    const doc = await pageReport(page);
    const title = await page.textContent('#report-plot svg text[font-weight="bold"]');
    const surface = doc.best_parabola.surface_pv_waves, wavefront = doc.best_parabola.wavefront_pv_waves;
    // Every text of the plot at least 11 CSS px high on the phone, and none cut off by the
    // plot's edges (the box it is in scrolls sideways to the rest), or over another.
    const texts = await plotTexts(page);
    assert.deepEqual(texts.filter((t) => t.px < 11 || !t.inside), [], 'the plot\'s texts on the phone');
    assert.deepEqual(overlappingTexts(texts), [], 'the plot\'s texts over one another on the phone');
    assert.ok(await page.$eval('#report-plot', (box) => getComputedStyle(box).overflowX === 'auto'));
    assert.ok(title.startsWith(`superficie P-V ${surface.toFixed(3)} ondas (frente de onda ` +
                               `${wavefront.toFixed(3)})`), title);
    await page.tap('#report-zones-more');
    assert.deepEqual(await headers(), ['Zona', 'h (mm)', 'T', 'serie 1', 'x', 'σ', 'e', 'H (λ)', 'H (nm)', ''],
                     'every column after "more"');
    assert.equal(await page.getAttribute('#report-zones-more', 'aria-expanded'), 'true');
    const titles = await page.$$eval('#report-zones th', (cells) => cells.map((cell) => cell.title));
    assert.deepEqual(titles.filter((title) => title === ''), [], 'every header has its explanation');
    for (const [column, header] of [[0, 'Zona'], [6, 'e'], [8, 'H (nm)']]) {
      await page.tap(`#report-zones th:nth-child(${column + 1})`);
      const note = await page.textContent('#report-zone-note');
      assert.equal(note, titles[column], `${header}: its explanation shown`);
      assert.ok(note.startsWith(header + ':'), note);
    }
    await page.tap('#report-zones-more');
    assert.equal((await headers()).length, 5, 'the phone\'s columns again');
    // Every text the page shows (an element in English marked so, the command line's code
    // aside), the plot's too, against the English words the program and the page use
    // (those Spanish writes alike, error and red, left out).
    const ENGLISH = new Set(`readings reading set sets surface wavefront zone zones height heights
        format missing radius about best parabola chord the of and more fewer columns report
        plot download mirror left out keep put back cannot be told conic fixed moving mean median
        source edge inner wavelength average help screen keypad enter any key copy record open
        mask print table night full start again resume mute spread focus shift slope
        band profile waves`.split(/\s+/));
    const words = await page.evaluate(() => {
      const found = [];
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
        const parent = node.parentElement;
        if (parent.closest('[lang="en"], code, script, style, [hidden]')) continue;
        if (parent.getClientRects().length === 0 && !parent.closest('svg')) continue;
        found.push(...node.textContent.toLowerCase().split(/[^a-záéíóúüñ]+/).filter(Boolean));
      }
      return found;
    });
    assert.ok(words.includes('serie') && words.includes('zona'), 'the walk reached the panel');
    // The mask to print speaks the page's language too, on its sheet and on its pages.
    const mask = await page.evaluate(async () => [await Module.page.maskSvg(), ...await Module.page.maskPages()]);
    for (const svg of mask) {
      assert.match(svg, /Máscara de Couder: D = 200\.0 mm/);
      assert.match(svg, /Imprima en tamaño real/);
      assert.doesNotMatch(svg, /Couder mask|Print at actual size|measure it/);
    }
    assert.deepEqual([...new Set(words.filter((word) => ENGLISH.has(word)))], [], 'English words');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // After one visit the service worker holds the page: with no network the page loads
  // again and a whole test runs, and no request left the page's origin meanwhile.
  // A phone held upright shows the prompt and the lines above it in a large font at every
  // wait (the screen's text, trimmed); a desktop does not.
  test('a phone upright: the prompt in a large font above the keypad', async () => {
    const {page, errors, close} = await openPage({viewport: {width: 390, height: 844}, isMobile: true,
                                                  hasTouch: true});
    await waitForWait(page, 1);
    await tapKey(page, ' ');
    await waitForWait(page, 2);
    await tapKey(page, '2');
    await waitForWait(page, 3);
    const [lines, screen, row] = await Promise.all([
      page.waitForFunction(() => document.getElementById('screen-lines').textContent.includes('? 2'),
                           null, {timeout: WAIT_TIMEOUT_MS}).then(() => page.textContent('#screen-lines')),
      page.evaluate(() => Module.page.screenText()),
      page.evaluate(() => Module.page.cursorRow)]);
    const prompt = screen.split('\n')[row - 1].trim();
    assert.match(prompt, /\? 2$/);
    assert.equal(lines.split('\n').pop(), prompt, 'the prompt last');
    assert.ok(lines.split('\n').length <= 3);
    const box = await page.locator('#screen-lines').boundingBox();
    assert.ok(box !== null && box.width <= 390, `shown within the phone: ${JSON.stringify(box)}`);
    const size = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('screen-lines')).fontSize));
    assert.ok(size >= 14, `${size} px`);
    await page.screenshot({path: join(scratch, 'phone-prompt.png')});
    await page.setViewportSize({width: 1280, height: 900});
    assert.ok(await page.isHidden('#screen-lines'), 'not on a wide screen');
    assert.deepEqual(errors, []);
    await close();
  });

  // A tap on the screen is a key where the program waits for any key (the introduction)
  // and nothing where it waits for a number: there the keypad's keys alone are typed.
  test('a phone: a tap on the screen is any key, and nothing at a number\'s prompt', async () => {
    const {page, errors, close} = await openPage(PHONE);
    const journal = () => page.evaluate(() => Module.page.call('run.journal').then(
        (answer) => (answer.value === null ? '' : answer.value.text)));
    const place = () => page.evaluate(() => Module.page.call('run.state').then((answer) => answer.value.prompt));
    await waitForWait(page, 1);
    assert.equal(await place(), 'any-key');
    await page.tap('#screen');
    await waitForWait(page, 2);
    assert.equal(await place(), 'none', 'the diameter\'s prompt');
    const typed = await journal();
    assert.notEqual(typed, '', 'the tap kept in the journal as a key');
    await page.tap('#screen');
    await page.tap('#screen-lines');
    await place();  // a round trip after the taps' own
    assert.equal(await journal(), typed, 'no key at a number\'s prompt');
    await tapKey(page, '2');
    await page.waitForFunction(() => document.getElementById('screen-lines').textContent.includes('? 2'),
                               null, {timeout: WAIT_TIMEOUT_MS});
    assert.deepEqual(errors, []);
    await close();
  });

  // On a phone or a tablet (the keypad shown) full screen takes the screen and the keypad,
  // every key within the screen and reaching the program, and a control over the screen's
  // corner leaves it; upright and sideways.
  for (const viewport of [{width: 390, height: 844}, {width: 844, height: 390}, {width: 768, height: 1024},
                          {width: 1024, height: 768}]) {
    test(`a touch screen ${viewport.width} x ${viewport.height}: full screen with the keypad, and a way out`,
         async () => {
      const {page, errors, close} = await openPage({viewport, isMobile: true, hasTouch: true});
      await waitForWait(page, 1);
      await page.tap('#full-screen');
      await page.waitForFunction(() => document.fullscreenElement !== null, null, {timeout: WAIT_TIMEOUT_MS});
      await page.waitForFunction(() => !document.getElementById('leave-full-screen').hidden);
      const laidOut = await page.evaluate(() => {
        const inView = (element) => {
          const box = element.getBoundingClientRect();
          return box.width > 0 && box.left >= -0.5 && box.top >= -0.5 && box.right <= innerWidth + 0.5 &&
                 box.bottom <= innerHeight + 0.5;
        };
        const keys = Array.from(document.querySelectorAll('#keypad button'));
        return {keypadInside: document.fullscreenElement.contains(document.getElementById('keypad')),
                keysInView: keys.filter(inView).length, keys: keys.length,
                screenInView: inView(document.getElementById('screen')),
                leaveInView: inView(document.getElementById('leave-full-screen'))};
      });
      assert.deepEqual(laidOut, {keypadInside: true, keysInView: laidOut.keys, keys: 15, screenInView: true,
                                 leaveInView: true});
      await page.screenshot({path: join(scratch, `full-screen-${viewport.width}.png`)});
      const waits = await page.evaluate(() => Module.page.waits);
      await page.tap('#keypad button[data-key=" "]');
      await waitForWait(page, waits + 1);
      await page.tap('#leave-full-screen');
      await page.waitForFunction(() => document.fullscreenElement === null, null, {timeout: WAIT_TIMEOUT_MS});
      await page.waitForSelector('#leave-full-screen', {state: 'hidden', timeout: WAIT_TIMEOUT_MS});
      assert.deepEqual(errors, []);
      await close();
    });
  }

  // The screen is kept awake from the program's first key to its end (a lock recorded in
  // place of the browser's Screen Wake Lock): asked for once, held through the test, let go
  // when the program ends.
  test('the screen kept awake during a test, and let sleep at its end', async () => {
    const recordWakeLock = () => {
      window.wakeLocks = [];
      Object.defineProperty(navigator, 'wakeLock', {value: {request(type) {
        const lock = new EventTarget();
        lock.type = type;
        lock.released = false;
        lock.release = () => {
          lock.released = true;
          lock.dispatchEvent(new Event('release'));
          return Promise.resolve();
        };
        window.wakeLocks.push(lock);
        return Promise.resolve(lock);
      }}});
    };
    const {steps} = parseKeyScript(readFileSync(join(root, 'examples/worked-example.keys'), 'utf8'));
    const menu = steps.findIndex((step) => step.snaps.includes('menu'));
    const {page, errors, close} = await openPage(undefined, (context) => context.addInitScript(recordWakeLock));
    const locks = () => page.evaluate(() => window.wakeLocks.map((lock) => [lock.type, lock.released]));
    await waitForWait(page, 1);
    assert.deepEqual(await locks(), [], 'nothing asked before the first key');
    for (let n = 0; n < menu; ++n) {
      await pressKey(page, steps[n].key);
      await waitForWait(page, n + 2);
      assert.deepEqual(await locks(), [['screen', false]], `held after key ${n + 1}`);
    }
    await pressKey(page, '5');  // Exit
    await page.waitForFunction(() => document.getElementById('screen').dataset.state === 'ended', null,
                               {timeout: WAIT_TIMEOUT_MS});
    await page.waitForFunction(() => window.wakeLocks[0].released, null, {timeout: WAIT_TIMEOUT_MS});
    assert.deepEqual(await locks(), [['screen', true]]);
    assert.deepEqual(errors, []);
    await close();
  });

  // At night the whole page shows in red alone (the light's brightness), kept for the next
  // visit, and in its colours again when switched off.
  test('night red: the whole page in red alone, kept across a reload', async () => {
    const {page, errors, close} = await openPage();
    await waitForWait(page, 1);
    const shot = join(scratch, 'night-red.png');
    const colours = async () => {
      await page.screenshot({path: shot});
      const {rgba} = readScreenPng(shot);
      let coloured = 0, red = 0;
      for (let i = 0; i < rgba.length; i += 4) {
        if (rgba[i + 1] > 6 || rgba[i + 2] > 6) coloured += 1;
        if (rgba[i] > 100) red += 1;
      }
      return {coloured, red};
    };
    assert.ok((await colours()).coloured > 0, 'in colour at first');
    await page.click('#night-red-toggle');
    const night = await colours();
    assert.equal(night.coloured, 0, 'nothing but red');
    assert.ok(night.red > 1000, `the page still readable in red: ${night.red} bright pixels`);
    await page.reload();
    await waitForWait(page, 1);
    assert.equal(await page.getAttribute('#night-red-toggle', 'aria-pressed'), 'true');
    assert.equal((await colours()).coloured, 0, 'red after a reload');
    await page.click('#night-red-toggle');
    assert.ok((await colours()).coloured > 0, 'in colour again');
    assert.deepEqual(errors, []);
    await close();
  });

  // The page is dark, and so are the plot it shows (its downloads stay on white, for paper)
  // and the guide it links; in night red the guide is red alone too.
  test('dark: the plot and the guide as dark as the page, the guide in night red', async () => {
    const run = await replay('examples/worked-example.keys');
    const {page} = run;
    await pageReport(page);
    const shot = join(scratch, 'dark.png');
    const light = async (locator) => {
      await locator.screenshot({path: shot});
      const {rgba} = readScreenPng(shot);
      let sum = 0, coloured = 0;
      for (let i = 0; i < rgba.length; i += 4) {
        sum += (rgba[i] + rgba[i + 1] + rgba[i + 2]) / 3;
        if (rgba[i + 1] > 6 || rgba[i + 2] > 6) coloured += 1;
      }
      return {mean: sum / (rgba.length / 4), coloured};
    };
    const plot = await light(page.locator('#report-plot svg'));
    assert.ok(plot.mean < 80, `the plot dark on the page: mean light ${plot.mean}`);
    const guide = async () => {
      await page.goto(server.url + 'guide.html');
      return light(page.locator('html'));
    };
    const dark = await guide();
    assert.ok(dark.mean < 80 && dark.coloured > 0, `the guide dark: ${JSON.stringify(dark)}`);
    await page.goto(server.url);
    await waitForWait(page, 1);
    await page.click('#night-red-toggle');
    const red = await guide();
    assert.equal(red.coloured, 0, 'the guide in red alone');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  test('offline: loaded once, the network gone, reloaded, the worked example runs', async () => {
    const run = await replay('examples/worked-example.keys', {
      prepare: async ({page}) => {
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
                                   {timeout: WAIT_TIMEOUT_MS});
        await page.context().setOffline(true);
        await page.reload();
        assert.equal(await page.evaluate(() => navigator.onLine), false);
        assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null),
                  'the page from the service worker');
      },
    });
    assert.deepEqual(run.errors.filter((text) => !text.includes('ERR_INTERNET_DISCONNECTED')), []);
    await run.close();
  });

  // The pictures' guide (docs/photos.md) is one of the page's: linked from the guide (both
  // languages) and from the camera panel, and kept by the service worker with its pictures.
  test('the pictures\' guide: linked from the guide and the camera panel, and there offline', async () => {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(server.url);
      await waitForWait(page, 1);
      await page.waitForFunction(() => document.getElementById('camera-guide') !== null, null,
                                 {timeout: WAIT_TIMEOUT_MS});
      assert.equal(await page.getAttribute('#camera-guide', 'href'), 'photos.html');
      assert.notEqual((await page.textContent('#camera-guide')).trim(), '', 'the camera panel\'s link has words');
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
                                 {timeout: WAIT_TIMEOUT_MS});
      await context.setOffline(true);
      for (const guide of ['guide.html', 'guide.en.html']) {
        await page.goto(server.url + guide);
        assert.ok(await page.locator('a[href="photos.html"]').count() > 0, `${guide} links the pictures' guide`);
      }
      await page.click('a[href="photos.html"]');
      await page.waitForURL(/photos\.html$/, {timeout: WAIT_TIMEOUT_MS});
      assert.equal(await page.textContent('h1'), 'Readings from pictures');
      assert.ok(await page.locator('#back-to-program').count() === 1, 'a way back to the program');
      // Every picture of it drawn, from the service worker's cache.
      await page.waitForFunction(() => [...document.images].every((image) => image.complete), null,
                                 {timeout: WAIT_TIMEOUT_MS});
      const pictures = await page.$$eval('img', (all) => all.map((image) => [image.getAttribute('src'),
                                                                          image.naturalWidth]));
      assert.ok(pictures.length >= 3, `pictures: ${JSON.stringify(pictures)}`);
      assert.deepEqual(pictures.filter(([, width]) => width === 0), [], 'a picture missing offline');
    } finally {
      await context.close();
    }
  });

  // A new version published: the next visit still runs the version it has (nothing is
  // swapped under a test in progress), takes the new one in and says so; the visit after
  // runs it, and the old version's files are gone from the browser.
  test('a new version: taken at the next visit, which says so', async () => {
    const copy = mkdtempSync(join(scratch, 'published-'));
    cpSync(webDir, copy, {recursive: true});
    const published = await serve(copy);
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(published.url);
      // Controlled, and told the version that controls it.
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null &&
                                           localStorage.getItem('cuchilla-page/version') !== null,
                                 null, {timeout: WAIT_TIMEOUT_MS});
      const caches = () => page.evaluate(() => caches.keys());
      const [before] = await caches();
      // The new version: another service worker (its list and version are the build's).
      const worker = join(copy, 'sw.js');
      writeFileSync(worker, readFileSync(worker, 'utf8').replace(/const VERSION = '[^']*'/,
                                                                 "const VERSION = 'next'"));
      // Published within the second of the old one: its time alone does not tell it new.
      const publishedAt = statSync(worker + '.br');
      utimesSync(worker, publishedAt.atime, publishedAt.mtime);
      rmSync(worker + '.br');
      rmSync(worker + '.gz');
      await page.reload();
      await page.waitForFunction(() => document.getElementById('update-status').textContent !== '',
                                 null, {timeout: WAIT_TIMEOUT_MS});
      await waitForWait(page, 1);
      await page.reload();
      await waitForWait(page, 1);
      assert.equal(await page.locator('#update-status').textContent(), '', 'said once');
      assert.deepEqual(await caches(), ['cuchilla-next'], `the cache of ${before} replaced`);
    } finally {
      await context.close();
      await published.close();
    }
  });

  // The worked example typed up to the middle of a reading, the page reloaded (as after a
  // closed tab or a crash): "Resume" replays the journal kept in the browser's storage
  // quietly and arrives at the same screen, the line being typed in place; the rest of the
  // example then runs as typed without a break, appending to the same journal. The record
  // and the screen downloaded are those of the native program.
  test('"Resume" after a reload, then the record and the screen downloaded', async () => {
    const script = 'examples/worked-example.keys';
    const {steps} = parseKeyScript(readFileSync(join(root, script), 'utf8'));
    const outDir = mkdtempSync(join(scratch, 'resume-'));
    assert.equal(runHeadless(steps, outDir), 0);
    let waits = 0;
    while (existsSync(join(outDir, `wait-${waits}.png`))) ++waits;
    // The wait for the "2" of the reading "1.2": one key of that line typed, one to come.
    const cut = steps.findIndex((step, n) => n >= 2 && steps[n - 2].notation === '1' &&
                                              steps[n - 1].notation === '.');
    assert.ok(cut > 0 && cut < waits && steps[cut].notation === '2');
    const reference = (n) => join(outDir, `wait-${n}.png`);

    // In a zone 14 hours from UTC, whose date is most often another than UTC's.
    const zone = 'Pacific/Kiritimati';
    const {page, errors, close} = await openPage({viewport: {width: 1280, height: 900},
                                                  timezoneId: zone});
    await waitForWait(page, 1);
    const openedAt = await page.evaluate(() => performance.timeOrigin);
    assert.equal(await page.isVisible('#resume'), false, 'nothing to resume in a fresh browser');
    for (let n = 0; n < cut; ++n) {
      await waitForWait(page, n + 1);
      await pressKey(page, steps[n].key);
    }
    await waitForWait(page, cut + 1);
    await expectCanvas(page, reference(cut), `${script}, wait ${cut} before the reload`);

    await page.reload();
    await waitForWait(page, 1);
    await expectCanvas(page, reference(0), 'after the reload, the introduction');
    assert.ok(await page.isVisible('#resume'), '"Resume" offered for the unfinished run');
    await page.click('#download-record');
    assert.notEqual(await page.locator('#copy-status').textContent(), '',
                    'no record before a reduction: said so');
    await page.evaluate(() => { document.getElementById('copy-status').textContent = ''; });

    await page.click('#resume');
    await waitForWait(page, 2);
    await expectCanvas(page, reference(cut), `${script}, wait ${cut} resumed`);
    assert.equal(await page.evaluate(() => Module.page.screenText()),
                 readFileSync(join(outDir, `wait-${cut}.txt`), 'utf8'), 'resumed: the text grid');
    assert.equal(await page.isVisible('#resume'), false, '"Resume" gone once used');
    for (let n = cut; n < waits; ++n) {
      const what = `${script}, wait ${n} after the resume`;
      await waitForWait(page, 2 + n - cut);
      await expectCanvas(page, reference(n), what);
      if (steps[n].snaps.includes('table')) {
        assert.equal(await page.evaluate(() => Module.page.screenText()),
                     readFileSync(join(outDir, `wait-${n}.txt`), 'utf8'), `${what}: the table`);
      }
      await pressKey(page, steps[n].key);
    }
    await page.waitForFunction(() => document.getElementById('screen').dataset.state === 'ended',
                               null, {timeout: WAIT_TIMEOUT_MS});
    // The click on "Resume" started the audio: the replay played none of its tones (it has
    // none here), the graph after it all of its own.
    expectTones(await page.evaluate(() => window.recordedTones), headlessTones(outDir),
                `${script} resumed`);
    assert.equal(await page.isVisible('#resume'), false, 'an ended run is not offered to resume');

    // The journal holds every key of the example, before the reload and after it.
    const journal = await page.evaluate(() => {
      const name = localStorage.getItem('cuchilla/last');
      return {name, keys: localStorage.getItem('cuchilla/journal/' + name)};
    });
    // Its name is the local time of the start in the browser's zone (UTC+14 all year).
    const [, y, mo, d, h, mi, sec] = /^(\d{4})-(\d\d)-(\d\d)T(\d\d)-(\d\d)-(\d\d)$/
                                         .exec(journal.name).map(Number);
    const named = Date.UTC(y, mo - 1, d, h - 14, mi, sec);
    assert.ok(Math.abs(named - openedAt) < 120000,
              `the journal ${journal.name} (${zone}) is not of ${new Date(openedAt).toISOString()}`);
    assert.equal(journal.keys, steps.slice(0, waits)
                                   .map((step) => (step.key === 'Enter' ? '\n' : step.notation))
                                   .join(''));

    // The record downloaded: valid, and entry for entry the native program's record of the
    // same keys.
    const [recordDownload] = await Promise.all([page.waitForEvent('download'),
                                                page.click('#download-record')]);
    assert.equal(recordDownload.suggestedFilename(), `${journal.name}.json`);
    const recordFile = join(outDir, 'downloaded.json');
    await recordDownload.saveAs(recordFile);
    execFileSync('python3', ['-c', `
import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator(schema).validate(json.load(open(sys.argv[2], encoding="utf-8")))
`, join(root, 'docs/test-record.schema.json'), recordFile], {stdio: 'pipe'});
    const record = JSON.parse(readFileSync(recordFile, 'utf8'));
    assert.equal(record.journal, journal.name);
    assert.equal(record.entries.at(-1).results.lambda_fraction, 3.4);
    const nativeJournal = join(outDir, 'native.keys');
    execFileSync(cuchilla, ['--headless', '--keys', join(root, script), '--out',
                            join(outDir, 'native'), '--journal', nativeJournal], {stdio: 'pipe'});
    const native = JSON.parse(readFileSync(nativeJournal + '.json', 'utf8'));
    assert.deepEqual(record.entries, native.entries, 'the entries of the native record');
    assert.deepEqual([record.format, record.version, record.program],
                     [native.format, native.version, native.program]);

    // The screen downloaded: the canvas's pixels.
    const [screenDownload] = await Promise.all([page.waitForEvent('download'),
                                                page.click('#download-screen')]);
    assert.match(screenDownload.suggestedFilename(), /^cuchilla-.*\.png$/);
    const screenFile = join(outDir, 'downloaded.png');
    await screenDownload.saveAs(screenFile);
    const saved = readScreenPng(screenFile);
    const shown = await canvasPixels(page, false);
    assert.deepEqual([saved.width, saved.height, saved.hash], [shown.width, shown.height, shown.hash]);
    assert.deepEqual(errors, []);
    await close();
  });

  // After a reload the unfinished test stays within reach while a new run takes keys (the
  // introduction's key, a first value), until that run's first reduction; resumed, its
  // journal is the last one again, offered at the next reload.
  test('"Resume" stays through a new run\'s first keys, until its first reduction', async () => {
    const script = 'examples/worked-example.keys';
    const {steps} = parseKeyScript(readFileSync(join(root, script), 'utf8'));
    const outDir = mkdtempSync(join(scratch, 'offer-'));
    assert.equal(runHeadless(steps, outDir), 0);
    const cut = 12;  // in the readings
    const menu = steps.findIndex((step) => step.snaps.includes('menu'));
    const {page, errors, close} = await openPage();
    for (let n = 0; n < cut; ++n) {
      await waitForWait(page, n + 1);
      await pressKey(page, steps[n].key);
    }
    await waitForWait(page, cut + 1);
    const unfinished = await page.evaluate(() => localStorage.getItem('cuchilla/last'));

    await page.reload();
    const typed = 3;  // the introduction's key and two digits of a new diameter
    for (let n = 0; n < typed; ++n) {
      await waitForWait(page, n + 1);
      await pressKey(page, steps[n].key);
    }
    await waitForWait(page, typed + 1);
    assert.ok(await page.isVisible('#resume'), '"Resume" still offered after keys of a new run');
    await page.click('#resume');
    await waitForWait(page, typed + 2);
    await expectCanvas(page, join(outDir, `wait-${cut}.png`), 'resumed after keys of a new run');
    await pressKey(page, steps[cut].key);
    await waitForWait(page, typed + 3);
    assert.equal(await page.evaluate(() => localStorage.getItem('cuchilla/last')), unfinished,
                 'the resumed journal is the last again');

    // Reloaded again, the same test is offered; a new run typed to its reduction takes the
    // offer away.
    await page.reload();
    await waitForWait(page, 1);
    assert.ok(await page.isVisible('#resume'));
    for (let n = 0; n < menu; ++n) {
      await waitForWait(page, n + 1);
      assert.ok(await page.isVisible('#resume'), `offered at wait ${n} of the new run`);
      await pressKey(page, steps[n].key);
    }
    await waitForWait(page, menu + 1);
    await expectCanvas(page, join(outDir, `wait-${menu}.png`), 'the new run at its menu');
    assert.equal(await page.isVisible('#resume'), false, 'no offer once a new test is reduced');
    assert.deepEqual(errors, []);
    await close();
  });

  // Two tabs of one browser opened in the same second (a restored session) write a journal
  // each, the second told too late that the first holds its name (as when both ask at once);
  // a third tab offers the test the second writes, but does not resume it while that tab
  // holds it ("this test is open in another tab"), and does once it is closed.
  test('two tabs opened in one second: a journal each, no Resume of a test open in another',
       async () => {
    // The clock stands still for the program (its time is Date.now's), at one moment for every
    // tab: all start in one second.
    const stillClock = (context) => context.addInitScript((now) => {
      Date.now = () => now;
    }, Date.now());
    const {page: first, errors, close} =
        await openPage({viewport: {width: 1280, height: 900}, locale: 'en-US'}, stillClock);
    const context = first.context();
    const openTab = async ({toldLate = false} = {}) => {
      const tab = await context.newPage();
      if (toldLate) {
        await tab.addInitScript(() => {
          navigator.locks.query = () => Promise.resolve({held: [], pending: []});
        });
      }
      tab.on('pageerror', (error) => errors.push(String(error)));
      tab.on('console', (message) => {
        if (message.type() === 'error') errors.push(message.text());
      });
      await tab.goto(server.url, {waitUntil: 'domcontentloaded'});
      await waitForWait(tab, 1);
      return tab;
    };
    const second = await openTab({toldLate: true});
    await waitForWait(first, 1);
    const type = async (tab, keys) => {
      for (const key of keys) {
        const waits = await tab.evaluate(() => Module.page.waits);
        await waitForWait(tab, waits);
        await pressKey(tab, key);
        await waitForWait(tab, waits + 1);
      }
    };
    await type(first, ['Enter']);
    await type(second, ['Enter']);
    await type(first, ['2', '0', '0', 'Enter']);
    await type(second, ['1', '5', '0', 'Enter']);
    const journals = () => first.evaluate(() => {
      const found = {};
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (key.startsWith('cuchilla/journal/')) found[key.slice(17)] = localStorage.getItem(key);
      }
      return found;
    });
    const stored = await journals();
    const secondName = Object.keys(stored).find((name) => stored[name] === '\n150\n');
    assert.deepEqual(Object.values(stored).sort(), ['\n150\n', '\n200\n'],
                     `a journal each: ${JSON.stringify(stored)}`);
    assert.equal(await first.evaluate(() => localStorage.getItem('cuchilla/last')), secondName);

    // The third tab is offered the second's test, which is open: refused, said, nothing replayed.
    const third = await openTab();
    assert.ok(await third.isVisible('#resume'), '"Resume" offered for the unfinished test');
    await third.click('#resume');
    await third.waitForFunction(
        () => document.getElementById('copy-status').textContent ===
              'This test is open in another tab.',
        null, {timeout: WAIT_TIMEOUT_MS});
    assert.equal(await third.evaluate(() => Module.page.waits), 1, 'nothing replayed');
    assert.ok(await third.isVisible('#resume'), 'still offered, for when the other tab closes');
    assert.deepEqual(await journals(), stored);

    // Once the second tab is closed, its test is resumed in the third and goes on there (a
    // double press resumes it once).
    await second.close();
    await first.waitForFunction(async (name) => {
      const {held} = await navigator.locks.query();
      return !held.some((lock) => lock.name.endsWith('/' + name));
    }, secondName, {timeout: WAIT_TIMEOUT_MS, polling: 50});
    await third.dblclick('#resume');
    await waitForWait(third, 2);
    assert.equal(await third.evaluate(() => document.getElementById('copy-status').textContent), '');
    await type(third, ['2']);
    const after = await journals();
    assert.equal(after[secondName], '\n150\n2');
    assert.equal(Object.values(after).filter((keys) => keys === '\n200\n').length, 1);
    assert.deepEqual(errors, []);
    await close();
  });

  // A long journal is replayed in slices: the page says how far it is, goes on taking its
  // events meanwhile (a timer set when the progress is first said runs before the replay's
  // end), and the replay ends where a short one to the same screen does.
  test('"Resume" of a long journal lets the page breathe and shows its progress', async () => {
    const name = '2000-01-01T00-00-00';
    const readings = '\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n';
    const {page, errors, close} = await openPage({viewport: {width: 1280, height: 900},
                                                  locale: 'en-US'});
    await waitForWait(page, 1);
    const resumeOf = async (trips) => {
      await reloadWithStorage(page, {['cuchilla/journal/' + name]: readings + '1x'.repeat(trips)},
                              name);
      await waitForWait(page, 1);
      await page.evaluate(() => {
        window.said = [];
        const status = document.getElementById('copy-status');
        new MutationObserver(() => {
          if (!window.said.some((text) => text.startsWith('Resuming'))) {
            setTimeout(() => { window.waitsAtTimer = Module.page.waits; }, 0);
          }
          window.said.push(status.textContent);
        }).observe(status, {childList: true, characterData: true, subtree: true});
      });
      await page.click('#resume');
      await waitForWait(page, 2, 300000);
      return page.evaluate(async () => ({text: await Module.page.screenText(), said: window.said,
                                         waitsAtTimer: window.waitsAtTimer,
                                         status: document.getElementById('copy-status').textContent}));
    };
    const short = await resumeOf(1);
    const long = await resumeOf(50000);
    assert.ok(long.said.some((text) => /^Resuming: \d+%$/.test(text)),
              `the progress said: ${JSON.stringify(long.said)}`);
    assert.equal(long.waitsAtTimer, 1, 'the timer ran while the replay went on');
    assert.equal(long.status, '', 'the progress gone at the end');
    assert.equal(long.text, short.text, 'the screen a short replay leaves');
    assert.deepEqual(errors, []);
    await close();
  });

  // Every unfinished test stays within reach: after a reload, a stray key and a reload
  // again (the last journal then a new run's single key), the test typed to its menu is
  // listed as `cuchilla --journals` lists its journal (the same figures), with "Download"
  // giving its keys and "Resume" bringing it back where it stopped.
  test('the tests kept in the browser: listed as cuchilla --journals lists them, each resumed',
       async () => {
    const {steps} = parseKeyScript(readFileSync(join(root, 'examples/worked-example.keys'), 'utf8'));
    const outDir = mkdtempSync(join(scratch, 'journals-'));
    assert.equal(runHeadless(steps, outDir), 0);
    const menu = steps.findIndex((step) => step.snaps.includes('menu'));
    const {page, errors, close} = await openPage();
    for (let n = 0; n < menu; ++n) {
      await waitForWait(page, n + 1);
      await pressKey(page, steps[n].key);
    }
    await waitForWait(page, menu + 1);
    const tested = await page.evaluate(() => localStorage.getItem('cuchilla/last'));
    await page.reload();
    await waitForWait(page, 1);
    await pressKey(page, steps[0].key);  // a stray key: the new run's journal is the last
    await waitForWait(page, 2);
    await page.reload();
    await waitForWait(page, 1);
    assert.notEqual(await page.evaluate(() => localStorage.getItem('cuchilla/last')), tested);

    await page.click('#journals summary');
    const row = page.locator(`#journal-list tr[data-journal="${tested}"]`);
    await row.waitFor({timeout: WAIT_TIMEOUT_MS});
    const cells = await row.locator('td').allTextContents();
    // Its keys, downloaded, listed by the native program from a data folder of its own.
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          row.locator('button', {hasText: 'Download'}).click()]);
    assert.equal(download.suggestedFilename(), `${tested}.keys`);
    const data = join(outDir, 'data');
    mkdirSync(join(data, 'cuchilla/journal'), {recursive: true});
    await download.saveAs(join(data, 'cuchilla/journal', `${tested}.keys`));
    const keys = readFileSync(join(data, 'cuchilla/journal', `${tested}.keys`), 'utf8');
    assert.equal(keys, await page.evaluate((name) => Module.page.call('run.journal-keys', {name})
                                                     .then((answer) => answer.value.keys), tested));
    const listed = execFileSync(cuchilla, ['--journals'], {encoding: 'utf8',
                                                            env: {...process.env, XDG_DATA_HOME: data}})
        .split('\n').find((line) => line.startsWith(tested));
    assert.ok(listed, `cuchilla --journals lists ${tested}`);
    const [, diameter, focal, zones, fraction] = listed.trim().split(/\s+/);
    assert.deepEqual(cells.slice(1, 5), [diameter, focal, zones, fraction], `the page lists ${cells}`);
    assert.match(cells[0], /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d/);
    assert.match(cells[5], /unfinished/);
    // The stray key's run is listed too; the run in progress (no key yet) is not.
    assert.equal(await page.locator('#journal-list tbody tr').count(), 2);

    await row.locator('button', {hasText: 'Resume'}).click();
    await waitForWait(page, 2);
    await expectCanvas(page, join(outDir, `wait-${menu}.png`), 'the listed test resumed at its menu');
    assert.equal(await page.evaluate(() => Module.page.call('run.journal').then((answer) => answer.value.name)),
                 tested);
    await page.screenshot({path: join(scratch, 'journals-desktop.png')});
    assert.deepEqual(errors, []);
    await close();
  });

  // A journal cut in the middle of a key name (as a crash while the storage was written
  // could leave it) resumes up to its last complete key, with one message, the damaged
  // text kept aside; storage that then refuses every write (full, or switched off) is said
  // once and the program goes on.
  test('the journal in storage: damaged ones resumed, a refused write said once and on the page', async () => {
    const {steps} = parseKeyScript(readFileSync(join(root, 'examples/worked-example.keys'), 'utf8'));
    const outDir = mkdtempSync(join(scratch, 'storage-'));
    runHeadless(steps.slice(0, 13), outDir);  // the keys run out: its status is not the point
    const complete = '\n200\n1000\n';       // the first ten keys: the introduction, D and f
    assert.equal(steps.slice(0, 10).map((step) => (step.key === 'Enter' ? '\n' : step.notation))
                     .join(''), complete);
    const name = '2000-01-01T00-00-00';

    const {page, errors, close} = await openPage();
    const warnings = [];
    page.on('console', (message) => {
      if (message.type() === 'warning') warnings.push(message.text());
    });
    // Damage of each kind: a piece of the journal missing, a name in braces cut, the notation
    // of a surrogate, and a lone surrogate in the stored text itself (which no file can hold:
    // damage as bad bytes are). The journal's text: its own key, then its pieces counted.
    const journalKey = 'cuchilla/journal/' + name;
    const pieces = {[journalKey]: '\n200\n', [`cuchilla/piece/${name}/2`]: '1000\n',
                    [`cuchilla/piece/${name}/4`]: '5', [`cuchilla/pieces/${name}`]: '4'};
    // A journal repaired before, with a record: its copies stay, the new ones numbered.
    const recordKey = 'cuchilla/record/' + name;
    const earlier = {[journalKey + '.damaged']: '\n2{', [recordKey]: '{"entries": []}'};
    const copiesOf = (damaged) => ({[journalKey + '.damaged']: damaged});
    for (const [stored, copies, said] of [
      [pieces, copiesOf(complete + '5'), `falta la parte 3 de 4, cuchilla/piece/${name}/3`],
      ...[['{Ent', 'llave sin cerrar'],
          ['{char 55296}x', 'no es un carácter'],
          ['\uD800x', 'UTF-8 no válido'],
          ['\uDC00', 'UTF-8 no válido']].map(([damage, said]) => [{[journalKey]: complete + damage},
                                                                   copiesOf(complete + damage), said]),
      [{...earlier, [journalKey]: complete + '{Bac'},
       {...copiesOf('\n2{'), [journalKey + '.damaged-2']: complete + '{Bac',
        [recordKey + '.before-repair']: '{"entries": []}'},
       `llave sin cerrar en la línea 4); se reanuda hasta su última tecla completa y el texto ` +
       `dañado se guarda en ${journalKey}.damaged-2 y el registro anterior en ` +
       `${recordKey}.before-repair`]]) {
      await waitForWait(page, 1);
      warnings.length = 0;
      await reloadWithStorage(page, stored, name);
      await waitForWait(page, 1);
      await page.click('#resume');
      await waitForWait(page, 2);
      await expectCanvas(page, join(outDir, 'wait-10.png'), `the damaged journal (${said}) resumed`);
      assert.deepEqual(await page.evaluate((name) => {
        const count = Number(localStorage.getItem('cuchilla/pieces/' + name) || 1);
        let text = localStorage.getItem('cuchilla/journal/' + name);
        for (let n = 2; n <= count; ++n) text += localStorage.getItem(`cuchilla/piece/${name}/${n}`);
        const copies = {};
        for (const key of Object.keys(localStorage)) {
          if (key.startsWith(`cuchilla/journal/${name}.`) || key.startsWith(`cuchilla/record/${name}.`))
            copies[key] = localStorage.getItem(key);
        }
        return [text, copies,
                Object.keys(localStorage).filter((key) => key.startsWith('cuchilla/piece/')).length,
                count];
      }, name), [complete, copies, stored === pieces ? 1 : 0, stored === pieces ? 2 : 1],
                       `${said}: repaired, the damaged text kept, no piece left beyond`);
      assert.equal(warnings.filter((text) => text.includes('dañado') && text.includes(said)).length,
                   1, warnings.join('\n'));
    }
    assert.equal(await page.isVisible('#storage-full'), false, 'no storage trouble said yet');

    await page.evaluate(() => {
      Storage.prototype.setItem = function () {
        throw new DOMException('the storage is full', 'QuotaExceededError');
      };
    });
    for (const [n, wait] of [[10, 2], [11, 3]]) {
      await waitForWait(page, wait);
      await pressKey(page, steps[n].key);
    }
    await waitForWait(page, 4);
    await expectCanvas(page, join(outDir, 'wait-12.png'), 'after the refused writes');
    assert.equal(warnings.filter((text) => text.includes('almacenamiento')).length, 1,
                 warnings.join('\n'));
    assert.equal(await page.evaluate((name) => localStorage.getItem('cuchilla/journal/' + name),
                                     name), complete, 'nothing more written');
    // Said on the page too, with the journal and the record offered whole: the keys the
    // storage refused are in the downloaded journal.
    assert.equal(await page.isVisible('#storage-full'), true, 'the full storage said on the page');
    const [journalFile] = await Promise.all([page.waitForEvent('download'),
                                             page.click('#download-journal')]);
    assert.equal(journalFile.suggestedFilename(), name + '.keys');
    const saved = join(outDir, journalFile.suggestedFilename());
    await journalFile.saveAs(saved);
    const typed = steps.slice(10, 12).map((step) => (step.key === 'Enter' ? '\n' : step.notation))
                       .join('');
    assert.equal(readFileSync(saved, 'utf8'), complete + typed, 'the journal, refused keys and all');
    assert.deepEqual(errors, []);
    await close();
  });

  test('every menu choice, then "Start again" runs the program anew', async () => {
    const run = await replay('tests/e2e/every-choice.keys');
    const {page} = run;
    assert.ok(await page.isVisible('#start-again'), '"Start again" shows after the end');
    await page.click('#start-again');
    await waitForWait(page, run.waits + 1);
    await expectCanvas(page, join(run.outDir, 'wait-0.png'), 'after "Start again"');
    assert.equal(await page.isVisible('#start-again'), false);
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  // edits.keys: at the diameter prompt letters typed on a Spanish keyboard ("Redo from
  // start"), a number beyond the float range ("Overflow"), one
  // that underflows to 0 and a subnormal one (both too small a diameter), then 200 typed
  // with Backspace corrections; the worked example up to the menu, a wrong key, choice 5.
  test('Spanish letters, numbers at the float range\'s ends, Backspace, a wrong menu key',
       async () => {
    const run = await replay('tests/web/edits.keys', {copyAt: (n, step) => step.snaps.length > 0});
    const {page} = run;
    
    assert.equal(new URL(page.url()).pathname, '/', 'still on the page');
    assert.equal(await page.evaluate(() => history.length), run.historyAtLoad, 'no navigation');
    assert.deepEqual(run.tones.map((t) => t.hz), [500], 'the wrong-key tone');
    assert.ok(Math.abs(run.tones[0].stop - run.tones[0].start - 4 / TICKS_PER_SECOND) < 1e-6,
              'the wrong-key tone lasts 4 ticks');
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  test('a fatal error shows its message and ends the program', async () => {
    const run = await replay('tests/web/fatal.keys', {status: 1});
    assert.ok(await run.page.isVisible('#start-again'));
    // The message also goes to the console, as to standard error, not as a page error.
    assert.deepEqual(run.errors, []);
    await run.close();
  });

  test('the page: a 4:3 canvas at whole scales, the cursor, mute, full screen, repeats, no early tone',
       async () => {
    const {page, errors, close} = await openPage();
    await waitForWait(page, 1);
    const box = await page.locator('#screen').boundingBox();
    assert.equal(box.width * 3, box.height * 4, 'text mode is shown at 4:3');
    assert.equal(box.width % 640, 0, 'a whole scale');
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen'))
                                               .imageRendering), 'pixelated');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'focused');
    assert.ok(await page.isVisible('#help'));
    // No audio exists before the first key, so a tone then is dropped, not played late.
    await page.evaluate(() => Module.page.tone(440, 1));
    await page.keyboard.press('Enter');
    await waitForWait(page, 2);
    assert.deepEqual(await page.evaluate(() => window.recordedTones), []);

    // The diameter prompt: the cursor element blinks over the bottom rows of the cell
    // after the prompt (the canvas itself equals the headless screen, cursor-free).
    const prompt = 'Diámetro espejo = mm. ? ';
    const rows = (await page.evaluate(() => Module.page.screenText())).split('\n');
    const row = rows.findIndex((line) => line.includes(prompt)) + 1;
    const column = rows[row - 1].indexOf(prompt) + prompt.length + 1;
    assert.ok(row > 0);
    const screen = await page.locator('#screen').boundingBox();
    const cursor = await page.locator('#cursor').boundingBox();
    const scale = screen.width / 640;  // graphics mode: square pixels
    assert.ok(Math.abs(cursor.x - (screen.x + (column - 1) * 8 * scale)) < 0.5, 'cursor column');
    assert.ok(Math.abs(cursor.y - (screen.y + (row * 16 - 2) * scale)) < 0.5, 'cursor row');
    assert.ok(Math.abs(cursor.width - 8 * scale) < 0.5 && Math.abs(cursor.height - 2 * scale) < 0.5);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('cursor'))
                                               .animationName), 'blink');
    await page.keyboard.press('Enter');  // an empty diameter: asked again, the cursor stays
    await waitForWait(page, 3);
    assert.ok(await page.isVisible('#cursor'));

    // Mute silences the tones' volume and gives it back; the audio exists since the first key.
    const volume = () => page.evaluate(() => window.recordedGains.map((g) => g.gain.value));
    const audible = await volume();
    assert.equal(audible.length, 1);
    assert.ok(audible[0] > 0);
    await page.click('#mute');
    assert.deepEqual(await volume(), [0]);
    assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true');
    await page.click('#mute');
    assert.deepEqual(await volume(), audible);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'focus back');

    // Full screen shows the screen alone, at the largest whole scale the screen allows.
    await page.click('#full-screen');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'screen-box');
    const full = await page.evaluate(() => [innerWidth, innerHeight]);
    const fullBox = await page.locator('#screen').boundingBox();
    const fullScale = Math.floor(Math.min(full[0] / 640, full[1] / 480));
    assert.deepEqual([fullBox.width, fullBox.height], [640 * fullScale, 480 * fullScale]);
    await page.keyboard.press('F11');  // as in the window, F11 toggles full screen
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'screen-box');
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement === null);
    assert.equal(await page.evaluate(() => Module.page.waits), 3, 'none of these keys was typed');

    // A held key repeats: each repeat is a key.
    const cdp = await page.context().newCDPSession(page);
    await page.keyboard.down('7');
    for (let i = 0; i < 2; ++i) {
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key: '7', code: 'Digit7', text: '7',
                                                windowsVirtualKeyCode: 55, autoRepeat: true});
    }
    await page.keyboard.up('7');
    await waitForWait(page, 6);
    assert.ok((await page.evaluate(() => Module.page.screenText())).includes(prompt + '777 '));

    // The keypad, hidden by default with a mouse, shows on its button below the screen (still
    // at a whole scale); its keys type as the keyboard's do; it hides again.
    assert.equal(await page.isVisible('#keypad'), false, 'no keypad by default with a mouse');
    await page.click('#keypad-toggle');
    assert.ok(await page.isVisible('#keypad'));
    const withKeypad = await page.locator('#screen').boundingBox();
    assert.equal(withKeypad.width % 640, 0, 'a whole scale beside the keypad');
    await page.click('#keypad button[data-key="8"]');
    await waitForWait(page, 7);
    assert.ok((await page.evaluate(() => Module.page.screenText())).includes(prompt + '7778 '));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'focus back');
    await page.click('#keypad button[data-key="Backspace"]');
    await waitForWait(page, 8);
    assert.ok((await page.evaluate(() => Module.page.screenText())).includes(prompt + '777 '));
    await page.click('#keypad-toggle');
    assert.equal(await page.isVisible('#keypad'), false);
    assert.deepEqual(errors, []);
    await close();
  });

  // Every key the keypad shows reaches the program as the key it names, the space
  // included: tapped in turn, each at its own wait, at the mirror's first prompt, the run's
  // journal then holds each of them, in order, after the introduction's key.
  // The keyboard reaches the page's controls: Tab leaves the screen for the next control
  // and Shift+Tab comes back to it, Enter and Space press the focused button, a ring shows
  // when the screen has the keys, and Tab, F5 and F12 stay the browser's; the program takes
  // none of these keys.
  test('the keyboard: Tab leaves the screen and comes back, Enter and Space press a button',
       async () => {
    const {page, errors, close} = await openPage();
    await waitForWait(page, 1);
    const waits = await page.evaluate(() => Module.page.waits);
    const screen = await page.evaluate(() => Module.page.screenText());
    const taken = await page.evaluate(() => ['Tab', 'F5', 'F12', 'Enter'].map((key) => {
      const event = new KeyboardEvent('keydown', {key, bubbles: true, cancelable: true});
      const target = key === 'Enter' ? document.getElementById('mute') : document.getElementById('screen');
      return [key, !target.dispatchEvent(event)];
    }));
    assert.deepEqual(taken, [['Tab', false], ['F5', false], ['F12', false], ['Enter', false]],
                     'kept from the browser');
    const focused = () => page.evaluate(() => document.activeElement.id);
    const ring = () => page.evaluate(() => getComputedStyle(document.getElementById('stage'), '::after')
                                               .boxShadow);
    // Tab until `id` has the focus (forwards, or backwards with Shift), at most 40 times.
    const tabTo = async (id, key = 'Tab') => {
      for (let n = 0; n < 40 && await focused() !== id; ++n) await page.keyboard.press(key);
      assert.equal(await focused(), id, `${key} reaches #${id}`);
    };
    await page.focus('#screen');
    await page.keyboard.press('Tab');
    assert.notEqual(await focused(), 'screen', 'Tab leaves the screen');
    await tabTo('keypad-toggle');
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#keypad-toggle', 'aria-pressed'), 'true', 'Enter presses');
    await tabTo('mute');
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true', 'Space presses');
    await page.focus('#copy-text');
    await tabTo('screen', 'Shift+Tab');
    assert.match(await ring(), /rgb\(102, 170, 255\)/, 'the screen shows that it has the keys');
    await page.locator('#page').screenshot({path: join(scratch, 'keyboard-focus.png')});
    assert.equal(await page.evaluate(() => Module.page.waits), waits, 'the program took no key');
    assert.equal(await page.evaluate(() => Module.page.screenText()), screen);
    assert.deepEqual(errors, []);
    await close();
  });

  test('the keypad: every key it shows reaches the program as the key it names', async () => {
    const {page, errors, close} = await openPage({viewport: {width: 390, height: 844},
                                                  isMobile: true, hasTouch: true});
    await waitForWait(page, 1);
    await pressKey(page, 'x');  // the introduction's "any key"
    await waitForWait(page, 2);
    const shown = await page.$$eval('#keypad button[data-key]', (buttons) => buttons.map((b) => b.dataset.key));
    assert.ok(shown.includes(' ') && shown.includes('Enter') && shown.includes('Backspace'), `${shown}`);
    for (const [n, key] of shown.entries()) {
      await tapKey(page, key);
      await waitForWait(page, 3 + n);
    }
    const journal = await page.evaluate(async () => (await Module.page.call('run.journal')).value.keys);
    assert.deepEqual(parseKeyScript(journal).steps.map((step) => step.key), ['x', ...shown], journal);
    assert.deepEqual(errors, []);
    await close();
  });

  test('"Copy screen text" from a page served over plain http, without the clipboard API',
       async () => {
    const plain = await launch(['--host-resolver-rules=MAP cuchilla.test 127.0.0.1']);
    try {
      const context = await plain.newContext();
      const url = server.url.replace('127.0.0.1', 'cuchilla.test');
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: server.url});
      const page = await context.newPage();
      await page.goto(url);
      assert.equal(await page.evaluate(() => window.isSecureContext), false);
      await page.waitForFunction(() => Module.page.waits >= 1, null, {timeout: WAIT_TIMEOUT_MS});
      const expected = await page.evaluate(() => Module.page.screenText());
      assert.equal(expected.split('\n').length, 26, '25 rows of text mode and the last line end');
      await page.click('#copy-text');
      await page.waitForFunction(() => document.getElementById('copy-status').textContent !== '');
      const reader = await context.newPage();  // reads the clipboard from a secure origin
      await reader.goto(server.url);
      assert.equal(await reader.evaluate(() => navigator.clipboard.readText()), expected);
      await context.close();
    } finally {
      await plain.close();
    }
  });

  // The help links the guide in its language, a page served with the page (and kept for
  // visits without a network), whose pictures are there too.
  // The page's own language button: the page opens anew in the other language, which
  // it keeps at the next visit, whatever the browser's.
  test('the language button: the page in the other language, kept for the next visit', async () => {
    const context = await browser.newContext({locale: 'es-AR'});
    const page = await context.newPage();
    await page.goto(server.url);
    await waitForWait(page, 1);
    const shown = () => page.evaluate(() => [document.documentElement.lang,
                                             document.querySelector('#help summary').innerText.trim()]);
    assert.deepEqual(await shown(), ['es', 'Ayuda']);
    for (const [lang, help] of [['en', 'Help'], ['es', 'Ayuda']]) {
      await Promise.all([page.waitForEvent('load'), page.click('#language-switch')]);
      await waitForWait(page, 1);
      assert.deepEqual(await shown(), [lang, help], 'switched');
      await page.reload();
      await waitForWait(page, 1);
      assert.deepEqual(await shown(), [lang, help], 'kept');
    }
    await context.close();
  });

  test('the help and the manifest speak the browser\'s language, the help links the guide', async () => {
    for (const [locale, lang, guide, title] of [
      ['es-AR', 'es', 'guide.html', 'guía para el constructor de espejos'],
      ['en-GB', 'en', 'guide.en.html', 'a guide for the mirror maker'],
      ['de-DE', 'en', 'guide.en.html', 'a guide for the mirror maker']]) {
      const context = await browser.newContext({locale});
      const page = await context.newPage();
      await page.goto(server.url);
      assert.equal(await page.evaluate(() => document.documentElement.lang), lang, locale);
      // The app named in the page's language, one app (its id) in either.
      const manifest = await page.evaluate(() => fetch(document.querySelector('link[rel="manifest"]').href)
          .then((answer) => answer.json()));
      assert.deepEqual([manifest.lang, manifest.id], [lang, './'], locale);
      assert.match(manifest.name, lang === 'es' ? /prueba de Foucault/ : /Foucault test/, locale);
      // The help and the guide name the report panel, the camera panel, the keypad and the
      // mask's printing as the page labels them.
      await page.waitForSelector('#camera-panel:not([hidden])', {state: 'attached', timeout: WAIT_TIMEOUT_MS});
      // (A label in both languages has a span of each, the page's shown.)
      const labels = await page.evaluate((lang) => ['#report-panel h2', '#camera-panel h2', '#keypad-toggle',
                                                    '#print-mask', '#camera-take', '#camera-use',
                                                    'label:has(#option-reading-uncertainty)']
          .map((selector) => document.querySelector(selector))
          .map((element) => (element.querySelector(`:scope > .${lang}`) ?? element).textContent
              .replace(/ \(mm\)$/, '').trim())
          .filter(Boolean), lang);
      assert.equal(labels.length, 7, `${locale}: ${labels}`);
      const helpText = (await page.locator(`#help div.${lang}`).textContent()).replace(/\s+/g, ' ').toLowerCase();
      const guideText = readFileSync(join(root, lang === 'es' ? 'docs/guide.md' : 'docs/guide.en.md'), 'utf8')
          .replace(/\s+/g, ' ').toLowerCase();
      for (const label of labels) {
        assert.ok(helpText.includes(label.toLowerCase()), `${locale}: the help names "${label}"`);
        assert.ok(guideText.includes(label.toLowerCase()), `${locale}: the guide names "${label}"`);
      }
      const link = page.locator('#help a[href$=".html"]:visible');
      assert.equal(await link.getAttribute('href'), guide, locale);
      await link.click();
      await page.waitForURL(server.url + guide);
      assert.ok((await page.locator('h1').innerText()).includes(title), `${locale}: ${guide}`);
      const pictures = await page.evaluate(() => Array.from(document.images, (image) =>
          [image.getAttribute('src'), image.complete && image.naturalWidth > 0]));
      assert.ok(pictures.length >= 10, `${guide}: its pictures`);
      assert.deepEqual(pictures.filter(([, shown]) => !shown), [], `${guide}: every picture shows`);
      // Its table of contents leads to its sections, and a link leads back to the program.
      const contents = await page.$$eval('#TOC a', (links) => links.map((a) => a.getAttribute('href')));
      assert.ok(contents.length >= 10, `${guide}: ${contents.length} entries in its contents`);
      const missing = await page.evaluate((hrefs) => hrefs.filter((href) => !document.getElementById(href.slice(1))),
                                          contents);
      assert.deepEqual(missing, [], `${guide}: every entry leads to its section`);
      await page.click('#back-to-program');
      await page.waitForURL(server.url);
      await waitForWait(page, 1);
      await context.close();
    }
  });
});
