// SPDX-License-Identifier: GPL-3.0-or-later
// The Map view in Debian's Chromium: the worked example's two series of pictures
// (examples/map/, the knife upright and turned) chosen in the camera panel with their
// knife's orientation, each shown with it; the map made in the page's worker by the map
// module agrees with `cuchilla-report map --format json` on the same pictures to the
// precision the command prints, and so do its JSON and CSV downloads; the PNG is the map's
// picture.
//
//   node tests/web/map.test.mjs     (after `cmake --build --preset wasm` and the ci build)
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {PNG} from 'pngjs';

import {EXAMPLE_KEYS, cuchillaReport, launch, picturesOf, root, serve, typeKeys, waitForWait} from './support.mjs';

const TIMEOUT_MS = 120000;  // generous: a slow machine, a cold browser
const examples = join(root, 'examples/map');
const scratch = join(root, 'build/web-map-test');
rmSync(scratch, {recursive: true, force: true});
mkdirSync(scratch, {recursive: true});

// Decimals as cuchilla-report map prints each figure (its text).
const PRINTED = {nm: 2, uncertainty_nm: 2, astigmatism: 1, axis: 1, pv: 1, rms: 1, strehl: 3, height: 3};
const same = (a, b, decimals) => Math.abs(a - b) <= 0.5 * 10 ** -decimals + 1e-9;

// The figures of two map documents agree to the printed precision; the names of what differs.
function differences(page, native) {
  const out = [];
  const check = (what, a, b, decimals) => {
    if (!same(a, b, decimals)) out.push(`${what}: page ${a}, cuchilla-report ${b}`);
  };
  check('astigmatism', page.astigmatism.nm, native.astigmatism.nm, PRINTED.astigmatism);
  check('axis', page.astigmatism.axis_deg, native.astigmatism.axis_deg, PRINTED.axis);
  check('P-V', page.pv_nm, native.pv_nm, PRINTED.pv);
  check('RMS', page.rms_nm, native.rms_nm, PRINTED.rms);
  check('Strehl', page.strehl, native.strehl, PRINTED.strehl);
  assert.equal(page.zernike.length, native.zernike.length);
  for (const [i, z] of page.zernike.entries()) {
    const want = native.zernike[i];
    assert.deepEqual([z.noll, z.n, z.m, z.name], [want.noll, want.n, want.m, want.name]);
    check(`Z${z.noll}`, z.nm, want.nm, PRINTED.nm);
    check(`Z${z.noll} ±`, z.uncertainty_nm, want.uncertainty_nm, PRINTED.uncertainty_nm);
  }
  assert.deepEqual([page.grid.nx, page.grid.ny], [native.grid.nx, native.grid.ny]);
  page.grid.heights_nm.forEach((row, j) => row.forEach((h, i) => {
    const want = native.grid.heights_nm[j][i];
    if ((h === null) !== (want === null)) out.push(`cell (${i}, ${j}): page ${h}, cuchilla-report ${want}`);
    else if (h !== null) check(`cell (${i}, ${j})`, h, want, PRINTED.height);
  }));
  return out;
}

// Chooses `pictures` together in the camera panel, at their positions (the batch's rows).
async function choose(page, pictures) {
  const before = await page.locator('#map-pictures tbody tr').count();
  await page.setInputFiles('#camera-files', pictures.map((p) => join(examples, p.file)));
  await page.waitForSelector('#camera-batch:not([hidden])', {timeout: TIMEOUT_MS});
  const inputs = page.locator('#camera-batch-table input');
  for (const [i, picture] of pictures.entries()) await inputs.nth(i).fill(String(picture.position));
  await page.click('#camera-batch-keep');
  await page.waitForFunction((n) => document.querySelectorAll('#map-pictures tbody tr').length === n,
                             before + pictures.length, {timeout: TIMEOUT_MS});
}

async function downloaded(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download', {timeout: TIMEOUT_MS}), page.click(button)]);
  const file = join(scratch, download.suggestedFilename());
  await download.saveAs(file);
  return readFileSync(file);
}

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

test('the Map view of both series agrees with cuchilla-report map, and so do its downloads', async () => {
  const toml = join(examples, 'pictures.toml');
  const native = JSON.parse(execFileSync(cuchillaReport, ['map', toml, '--format', 'json'], {encoding: 'utf8'}));
  const nativeGrid = join(scratch, 'native.csv');
  execFileSync(cuchillaReport, ['map', toml, '--grid', nativeGrid]);

  const context = await browser.newContext({locale: 'en-GB', viewport: {width: 1280, height: 900},
                                            acceptDownloads: true});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(server.url);
  await waitForWait(page, 1);
  await page.waitForSelector('#camera-panel:not([hidden])', {state: 'attached', timeout: TIMEOUT_MS});
  // The example's pictures are linear light (its pictures file says tone = "linear").
  await page.selectOption('#camera-tone', 'linear');
  await typeKeys(page, EXAMPLE_KEYS);
  // The map's files come only once a knife's orientation is chosen.
  assert.ok(!requests.some((url) => /map/.test(url)), `asked before its use: ${requests.filter((u) => /map/.test(u))}`);
  await page.selectOption('#camera-knife', '0');
  await page.waitForSelector('#map-panel', {timeout: TIMEOUT_MS});

  const pictures = picturesOf(toml);
  const upright = pictures.filter((p) => !p.reference && p.knife === 0);
  const turned = pictures.filter((p) => !p.reference && p.knife === 90);
  assert.ok(upright.length >= 2 && turned.length >= 2);
  // The upright series before the reference (its pictures wait for the disc), then the
  // reference: the map cannot be made yet.
  await choose(page, upright);
  await page.check('#camera-reference');
  await page.setInputFiles('#camera-files', join(examples, pictures.find((p) => p.reference).file));
  await page.waitForFunction((n) => document.querySelectorAll('#map-pictures tbody tr').length === n,
                             upright.length + 1, {timeout: TIMEOUT_MS});
  assert.ok(await page.isDisabled('#map-make'), 'the map offered with one series');
  await page.selectOption('#camera-knife', '90');
  await choose(page, turned);
  // Each picture shows its knife's orientation.
  const knives = await page.$$eval('#map-pictures tbody tr', (rows) => rows.map((row) => row.cells[2].textContent));
  assert.deepEqual(knives, [...upright.map(() => '0°'), '0°', ...turned.map(() => '90°')]);
  // Nothing of the zones' panel took them.
  assert.equal(await page.locator('#camera-pictures tr').count(), 0);

  // The progress bar follows the map's work in the worker (each change seen).
  await page.evaluate(() => {
    const bar = document.getElementById('map-progress');
    window.progressSeen = [];
    new MutationObserver(() => window.progressSeen.push(bar.value)).observe(bar, {attributes: true});
  });
  await page.click('#map-make');
  await page.waitForSelector('#map-panel[data-state="mapped"]', {state: 'attached', timeout: TIMEOUT_MS});
  const progress = (await page.evaluate(() => window.progressSeen)).filter((v) => v > 0);
  assert.ok(progress.length >= 2 && progress.every((v, i) => i === 0 || v >= progress[i - 1]) &&
            Math.max(...progress) > 0.9, `the progress bar went ${progress}`);
  assert.ok(await page.isHidden('#map-progress'), 'the progress bar stays once the map is made');
  const shown = await page.getAttribute('#map-view', 'data-json');
  const found = JSON.parse(shown);
  assert.deepEqual(differences(found, native), []);
  // The astigmatism said as "x nm at y°", as the command prints it.
  const said = `${native.astigmatism.nm.toFixed(1)} nm at ${native.astigmatism.axis_deg.toFixed(1)}°`;
  assert.ok((await page.textContent('#map-astigmatism')).includes(said),
            `${await page.textContent('#map-astigmatism')} does not say ${said}`);
  // The Zernike table: a row per term from Z5, its nm as the command prints them.
  const rows = await page.$$eval('#map-zernike tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.equal(rows.length, native.zernike.length);
  assert.deepEqual(rows[0].slice(0, 4), ['5', '2', '-2', 'astigmatism 45°']);

  // The downloads: the JSON as shown, the CSV as --grid writes it, the PNG the canvas.
  const json = (await downloaded(page, '#map-download-json')).toString('utf8');
  assert.equal(json, shown);
  assert.deepEqual(differences(JSON.parse(json), native), []);
  const csv = (await downloaded(page, '#map-download-csv')).toString('utf8').trim().split('\n');
  const wanted = readFileSync(nativeGrid, 'utf8').trim().split('\n');
  assert.equal(csv[0], wanted[0]);
  assert.equal(csv.length, wanted.length);
  for (const [i, line] of csv.entries()) {
    if (i === 0) continue;
    const got = line.split(',').map(Number), want = wanted[i].split(',').map(Number);
    assert.ok(got.every((v, k) => same(v, want[k], PRINTED.height)), `grid row ${i}: ${line}, cuchilla-report ${wanted[i]}`);
  }
  const png = PNG.sync.read(await downloaded(page, '#map-download-png'));
  const canvas = await page.$eval('#map-canvas', (c) => [c.width, c.height]);
  assert.deepEqual([png.width, png.height], canvas);

  assert.deepEqual(errors, []);
  await context.close();
});

// A JPEG's light is sRGB, as the panel takes it by default: the page's map of the example's
// pictures read so is the command's with tone = "srgb" (a map read as linear light differs).
test('the Map view takes a JPEG\'s light as sRGB by default, as cuchilla-report map does', async () => {
  const toml = join(scratch, 'srgb.toml');
  writeFileSync(toml, readFileSync(join(examples, 'pictures.toml'), 'utf8')
      .replace(/^tone = "linear"$/m, 'tone = "srgb"')
      .replace(/file = "([^"]+)"/g, (all, file) => `file = "${join(examples, file)}"`));
  const native = JSON.parse(execFileSync(cuchillaReport, ['map', toml, '--format', 'json'], {encoding: 'utf8'}));
  const context = await browser.newContext({locale: 'en-GB', viewport: {width: 1280, height: 900}});
  const page = await context.newPage();
  await page.goto(server.url);
  await waitForWait(page, 1);
  await page.waitForSelector('#camera-panel:not([hidden])', {state: 'attached', timeout: TIMEOUT_MS});
  await typeKeys(page, EXAMPLE_KEYS);
  const pictures = picturesOf(join(examples, 'pictures.toml'));
  await page.selectOption('#camera-knife', '0');
  await page.waitForSelector('#map-panel', {timeout: TIMEOUT_MS});
  await page.check('#camera-reference');
  await page.setInputFiles('#camera-files', join(examples, pictures.find((p) => p.reference).file));
  await page.waitForFunction(() => document.querySelectorAll('#map-pictures tbody tr').length === 1, null,
                             {timeout: TIMEOUT_MS});
  for (const knife of [0, 90]) {
    await page.selectOption('#camera-knife', String(knife));
    await choose(page, pictures.filter((p) => !p.reference && p.knife === knife));
  }
  await page.click('#map-make');
  await page.waitForSelector('#map-panel[data-state="mapped"]', {state: 'attached', timeout: TIMEOUT_MS});
  const found = JSON.parse(await page.getAttribute('#map-view', 'data-json'));
  assert.deepEqual(differences(found, native), []);
  await context.close();
});
