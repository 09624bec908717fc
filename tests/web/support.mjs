// SPDX-License-Identifier: GPL-3.0-or-later
// What the page test and the page benchmark share: the server of build/wasm/web/,
// Debian's Chromium through playwright-core, the key-script notation of the headless run
// and the headless run itself.
import {execFileSync, spawn} from 'node:child_process';
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';
import {PNG} from 'pngjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = resolve(root, process.env.CUCHILLA_WEB_DIR || 'build/wasm/web');
export const cuchilla = resolve(root, process.env.CUCHILLA || 'build/ci/src/cuchilla');
export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

// Until the program has waited for a key `count` times in all and waits now (the canvas'
// data-state), with a generous time-out: a slow machine, a cold browser.
export async function waitForWait(page, count, timeoutMs = 60000) {
  await page.waitForFunction(
      (n) => Module.page.waits >= n && document.getElementById('screen').dataset.state === 'waiting',
      count, {timeout: timeoutMs, polling: 20});
}

// The browser's storage made to hold `stored` alone (key to text), with `name` the last
// journal, and the page reloaded on it.
export async function reloadWithStorage(page, stored, name) {
  await page.evaluate(([stored, name]) => {
    localStorage.clear();
    for (const [key, text] of Object.entries(stored)) localStorage.setItem(key, text);
    localStorage.setItem('cuchilla/last', name);
  }, [stored, name]);
  await page.reload();
}

// Serves dir (webDir) on 127.0.0.1 at a free port through scripts/serve-web.py, as the page is
// published (its types, its precompressed files, its caching headers); resolves to {url,
// close}.
export function serve(dir = webDir) {
  const server = spawn('python3', [join(root, 'scripts/serve-web.py'), '0', dir],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((done, failed) => {
    let output = '';
    server.on('error', failed);
    server.on('exit', (status) => failed(new Error(`serve-web.py ended with status ${status}`)));
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const port = /^port (\d+)\n/.exec(output);
      if (port === null) return;
      server.removeAllListeners('exit');
      done({
        url: `http://127.0.0.1:${port[1]}/`,
        close: () => new Promise((closed) => {
          server.on('exit', closed);
          server.kill();
        }),
      });
    });
  });
}

export function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    // Root (as in CI containers) cannot use Chromium's sandbox, the page being our own;
    // containers often have a small /dev/shm.
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=user-gesture-required',
           ...extraArgs],
  });
}

// The playwright key of each named key of the notation.
const NAMED = {
  Enter: 'Enter', Esc: 'Escape', Backspace: 'Backspace', Tab: 'Tab', Space: 'Space',
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
  Home: 'Home', End: 'End', PgUp: 'PageUp', PgDn: 'PageDown', Ins: 'Insert', Del: 'Delete',
  lbrace: '{',
};
for (let n = 1; n <= 12; ++n) NAMED['F' + n] = 'F' + n;

// The steps of a key script: [{key, notation, snaps}], key as playwright names it,
// notation as the script writes it, snaps the names due at that key's wait. Typed-ahead
// keys are not supported here: the page test types one key per wait.
export function parseKeyScript(text) {
  const steps = [];
  let snaps = [];
  const type = (key, notation) => {
    steps.push({key, notation, snaps});
    snaps = [];
  };
  for (let i = 0; i < text.length;) {
    const c = String.fromCodePoint(text.codePointAt(i));
    i += c.length;
    if (c === '\r') continue;
    if (c === '\n') {
      type('Enter', '{Enter}');
      continue;
    }
    if (c !== '{') {
      type(c, c);
      continue;
    }
    const end = text.indexOf('}', i);
    if (end < 0) throw new Error('unclosed brace in key script');
    const name = text.slice(i, end);
    i = end + 1;
    if (name.startsWith('snap ')) {
      snaps.push(name.slice(5));
    } else if (name in NAMED) {
      type(NAMED[name], '{' + name + '}');
    } else {
      throw new Error(`key script: {${name}} is not supported by the page test`);
    }
  }
  return {steps, finalSnaps: snaps};
}

// Runs the headless program over the steps with a snap before every key, so that outDir
// gets wait-N.png and wait-N.txt for the Nth wait (from 0) and the tone log. Returns the
// exit status.
export function runHeadless(steps, outDir) {
  const script = steps.map((step, n) => `{snap wait-${n}}${step.notation}`).join('');
  try {
    execFileSync(cuchilla, ['--headless', '--keys', '-', '--out', outDir], {input: script, stdio: 'pipe'});
    return 0;
  } catch (error) {
    if (typeof error.status !== 'number') throw error;
    return error.status;
  }
}

// A saved screen: its size, its pixels as RGBA (what getImageData gives) and their hash.
export function readScreenPng(file) {
  const png = PNG.sync.read(readFileSync(file));
  const rgba = Buffer.from(png.data);
  return {width: png.width, height: png.height, rgba, hash: sha256(rgba)};
}

export function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

export function writeRgbaPng(file, width, height, rgba) {
  const png = new PNG({width, height});
  Buffer.from(rgba).copy(png.data);
  writeFileSync(file, PNG.sync.write(png));
}

// The value of `fn` (run in the page with `arg`, and awaited there: the program's calls are
// promises) once it is truthy, asked every 20 ms; an error after timeoutMs.
export async function until(page, fn, arg, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${timeoutMs} ms waiting for ${fn}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// cuchilla-report, beside the program the tests drive.
export const cuchillaReport = resolve(dirname(cuchilla), '../bin/cuchilla-report');

// The worked example's mirror (200 mm, f 1000 mm, conic -1, zones to 40, 70 and 100 mm)
// typed into the screens, up to the first zone's reading.
export const EXAMPLE_KEYS = ['Enter', ...'200', 'Enter', ...'1000', 'Enter', '3', 'Enter', '-', '1', 'Enter',
                             '4', '0', 'Enter', '7', '0', 'Enter', ...'100', 'Enter'];

// The pictures of a pictures file: [{file, position} or {file, reference: true}], each with
// its `knife` where the file gives one.
export function picturesOf(tomlFile) {
  const blocks = readFileSync(tomlFile, 'utf8').split('[[pictures]]').slice(1);
  return blocks.map((block) => {
    const file = /file = "([^"]+)"/.exec(block)[1];
    if (/reference = true/.test(block)) return {file, reference: true};
    const picture = {file, position: Number(/position = (-?[\d.]+)/.exec(block)[1])};
    const knife = /knife = (\d+)/.exec(block);
    if (knife) picture.knife = Number(knife[1]);
    return picture;
  });
}

// Types each key into the screen at its own wait, as an operator would.
export async function typeKeys(page, keys) {
  for (const key of keys) {
    const waits = await page.evaluate(() => Module.page.waits);
    await page.focus('#screen');
    await page.keyboard.press(key);
    await waitForWait(page, waits + 1);
  }
}
