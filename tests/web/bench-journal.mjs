// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the page's journal in the browser's storage, printed, not asserted: a journal
// left in the storage is resumed ("Resume" after a load), and then 40 keys are typed (a
// digit and its erasure, 20 times, each to the next wait), each appended to that journal.
// Timed: the resume (from the click to the program's wait after the replay) and the 40
// keys, for a short journal and for journals of 4.5 MB, stored under one key (as every
// journal was before journals were kept in pieces, and as a journal stays that was stored
// so) and in pieces of at most 8 KiB (as the program now stores one that grows); and the
// worked example's readings followed by 200 000 trips from the menu to the table and back.
// With each resume, the longest task the page ran meanwhile (the longest time it stood
// still: no event handled, nothing drawn), as the browser's long-task entries tell it.
//
//   node tests/web/bench-journal.mjs [RUNS]      (default 3; the median is printed)
import {launch, reloadWithStorage, serve, waitForWait} from './support.mjs';

const runs = Number(process.argv[2] || 3);
const NAME = '2000-01-01T00-00-00';
const PIECE_BYTES = 8192;  // StorageJournalCatalog's kPieceBytes

// The introduction's key, then a digit and its erasure at the diameter prompt, again and
// again: a long journal that replays to the screen where the 40 keys are typed.
function journal(bytes) {
  const pair = '1{Backspace}';
  return '\n' + pair.repeat(Math.max(0, Math.round((bytes - 1) / pair.length)));
}

// The worked example up to its menu, then trips to the table and back.
function menuTrips(trips) {
  return '\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n' + '1x'.repeat(trips);
}

// The storage's entries that hold text as one journal: under its own key alone, or cut in
// pieces of PIECE_BYTES (the journal's key the first, cuchilla/piece/NAME/2 ... the others,
// cuchilla/pieces/NAME their number).
function entries(text, inPieces) {
  if (!inPieces || text.length <= PIECE_BYTES) return {['cuchilla/journal/' + NAME]: text};
  const result = {};
  let count = 0;
  for (let at = 0; at < text.length; at += PIECE_BYTES) {
    ++count;
    const key = count === 1 ? 'cuchilla/journal/' + NAME : `cuchilla/piece/${NAME}/${count}`;
    result[key] = text.slice(at, at + PIECE_BYTES);
  }
  result['cuchilla/pieces/' + NAME] = String(count);
  return result;
}

// Milliseconds of the resume, of the longest task meanwhile and of the 40 keys, with the
// storage holding stored alone.
async function resumeAndType(browser, url, stored) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  await waitForWait(page, 1);
  await reloadWithStorage(page, stored, NAME);
  await waitForWait(page, 1);
  await page.evaluate(() => {
    window.longestTaskMs = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        window.longestTaskMs = Math.max(window.longestTaskMs, entry.duration);
    }).observe({type: 'longtask'});
  });
  const resumeStart = Date.now();
  await page.click('#resume');
  await waitForWait(page, 2, 300000);
  const resumeMs = Date.now() - resumeStart;
  // (Long tasks are told after they end: the wait's own task has ended by the next turn.)
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  const longestMs = await page.evaluate(() => window.longestTaskMs);
  const start = Date.now();
  for (let n = 0; n < 40; ++n) {
    await page.keyboard.press(n % 2 === 0 ? '1' : 'Backspace');
    await waitForWait(page, 3 + n);
  }
  const keysMs = Date.now() - start;
  await context.close();
  return [resumeMs, longestMs, keysMs];
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const seconds = (ms) => (ms / 1000).toFixed(2) + ' s';

const server = await serve();
const browser = await launch();
try {
  const long = journal(4.5e6);
  for (const [what, stored] of [['a short journal', entries(journal(0), false)],
                                ['a journal of 4.5 MB under one key', entries(long, false)],
                                ['a journal of 4.5 MB in pieces', entries(long, true)],
                                ['200 000 trips to the table and back',
                                 entries(menuTrips(200000), true)]]) {
    const resumes = [], longest = [], keys = [];
    for (let run = 0; run < runs; ++run) {
      const [resumeMs, longestMs, keysMs] = await resumeAndType(browser, server.url, stored);
      resumes.push(resumeMs);
      longest.push(longestMs);
      keys.push(keysMs);
    }
    console.log(`${what}: resumed in ${seconds(median(resumes))}, the page still for at most ` +
                `${seconds(median(longest))} of it, 40 keys in ` +
                `${seconds(median(keys))} (medians of ${runs} runs; the keys in each: ${keys.map(seconds).join(', ')})`);
  }
} finally {
  await browser.close();
  await server.close();
}
