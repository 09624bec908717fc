// SPDX-License-Identifier: GPL-3.0-or-later
// What the page test and the page benchmark share: the static server of build/wasm/web/,
// Debian's Chromium through playwright-core, the key-script notation of the headless run
// and the headless run itself.
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {dirname, extname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';
import {PNG} from 'pngjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = resolve(root, process.env.CUCHILLA_WEB_DIR || 'build/wasm/web');
export const cuchilla = resolve(root, process.env.CUCHILLA || 'build/ci/src/cuchilla');
export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves webDir on 127.0.0.1 at a free port; resolves to {url, close}.
export function serve() {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = join(webDir, path === '/' ? 'index.html' : path);
    if (!file.startsWith(webDir + '/')) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, {'Content-Type': TYPES[extname(file)] || 'application/octet-stream'});
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      done({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((closed) => server.close(closed)),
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
