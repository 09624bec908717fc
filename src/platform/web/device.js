// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the web device (WebDevice.cpp calls Module.page), bundled in front of
// Emscripten's glue, before the page's shell (page/page.js), which adds to Module.page. It
// owns the canvas, the cursor element over it, the keyboard buffer, the Web Audio tones
// and their mute button, the browser's storage (for the program's journals), the journals'
// holds across tabs, "Resume" and "Start again".
//
// Nothing here runs while the program waits: no periodic timer, no animation frame loop.
// A wait is a promise that a key event (or the wait's time-out) resolves; the blinking
// cursor is a CSS animation; one timer suspends the audio after the last tone.
//
// The canvas carries data-state: "running" while the program computes, "waiting" while
// it waits for a key, "ended" after it has ended (until "Start again").
Module.page = (function () {
  'use strict';
  if (typeof document === 'undefined') return null;  // in the page's worker: no device

  const NO_KEY = -1;
  const RESUME = -2;          // instead of a key: the operator pressed "Resume"
  const CURSOR_ROWS = 2;      // the bottom pixel rows of the cell, as the window draws it
  const CELL_WIDTH = 8, CELL_HEIGHT = 16, COLUMNS = 80;
  const TONE_GAIN = 0.15;
  const AUDIO_SLACK_MS = 250;  // after the last tone's end, before the audio is suspended

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const cursor = document.getElementById('cursor');
  const startAgainButton = document.getElementById('start-again');
  const muteButton = document.getElementById('mute');
  const resumeButton = document.getElementById('resume');
  const storageFull = document.getElementById('storage-full');
  const status = document.getElementById('copy-status');  // the page's status line

  // The page's language, es or en, as index.html's head chose it from the browser's.
  const LABELS = {
    es: {mute: 'Silenciar', unmute: 'Activar el sonido',
         openElsewhere: 'Esta prueba está abierta en otra pestaña.',
         resuming: (percent) => 'Reanudando: ' + percent + ' %'},
    en: {mute: 'Mute', unmute: 'Unmute',
         openElsewhere: 'This test is open in another tab.',
         resuming: (percent) => 'Resuming: ' + percent + '%'},
  }[document.documentElement.lang];

  const page = {
    waits: 0,              // blocking waits that had to wait for a key so far
    firstFrameMs: null,    // performance.now() when the first frame was drawn
  };

  // The screen takes the keys' focus back after a button, without scrolling the page (on a
  // phone the buttons lie below the screen).
  function focusScreen() {
    canvas.focus({preventScroll: true});
  }
  page.focusScreen = focusScreen;

  // --- state -------------------------------------------------------------------------

  function setState(state) {
    canvas.dataset.state = state;
  }
  setState('running');

  // --- the screen --------------------------------------------------------------------

  // Shows the frame: rgba holds width x height pixels of 4 bytes, as image data has them (a
  // view of the program's memory, which the canvas copies from at once).
  page.present = function (rgba, width, height, cursorVisible, cursorRow, cursorColumn, cursorRgb) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    placeCursor(cursorVisible, cursorRow, cursorColumn, cursorRgb, height);
    if (page.firstFrameMs === null) {
      page.firstFrameMs = performance.now();
      page.started();  // the shell lays the page out around it
    }
  };

  // The cursor element covers the bottom rows of its cell, in percentages of the canvas,
  // so that it follows the canvas's scaling.
  function placeCursor(visible, row, column, rgb, height) {
    const rows = height / CELL_HEIGHT;
    if (!visible || row < 1 || row > rows || column < 1 || column > COLUMNS) {
      cursor.hidden = true;
      page.cursorRow = 0;
      return;
    }
    page.cursorRow = row;  // read by the shell's large view of the prompt
    const style = cursor.style;
    style.left = ((column - 1) * CELL_WIDTH / canvas.width * 100) + '%';
    style.top = ((row * CELL_HEIGHT - CURSOR_ROWS) / height * 100) + '%';
    style.width = (CELL_WIDTH / canvas.width * 100) + '%';
    style.height = (CURSOR_ROWS / height * 100) + '%';
    style.backgroundColor = '#' + rgb.toString(16).padStart(6, '0');
    cursor.hidden = false;
  }

  // The cursor shows at once while keys are typed, as in the window: its blink starts over.
  function restartBlink() {
    if (cursor.hidden) return;
    cursor.classList.remove('blink');
    void cursor.offsetWidth;
    cursor.classList.add('blink');
  }
  // --- the keyboard ------------------------------------------------------------------

  const keyboard = [];   // the keyboard buffer: keys typed, not yet taken
  let waiter = null;     // resolves the wait in progress with a key, or NO_KEY
  let resumeAsked = false;  // "Resume" pressed while the program computed: its next wait gets it

  const keyNamed = Module.keys.keyNamed;
  const keyOf = Module.keys.keyOf;

  // Every key, from the keyboard or the keypad, reaches the program here.
  function typeKey(key) {
    if (canvas.dataset.state === 'ended') return;
    keyboard.push(key);
    restartBlink();
    if (waiter !== null) waiter(keyboard.shift());
  }

  // The keypad and the camera panel type their keys here; the keypad's buttons name theirs
  // as the keyboard's keys are named.
  page.typeKey = typeKey;
  page.keyNamed = keyNamed;

  // Keys the browser keeps: Tab and Shift+Tab move the focus between the screen and the
  // page's controls (the program never asks for Tab: it is one more "any key" to it), F5
  // reloads and F12 opens the browser's tools. Shortcuts with Ctrl, Alt or Meta are the
  // browser's already (keys.js).
  const BROWSER_KEYS = new Set(['Tab', 'F5', 'F12']);

  function onKeyDown(event) {
    if (event.isComposing || BROWSER_KEYS.has(event.key)) return;
    // Keys typed with the focus on one of the page's controls (a button, a link, a field,
    // the report's options) are that control's: Enter and Space press a button. The
    // program has the keys of the screen, and of the page when nothing has the focus.
    const target = event.target;
    if (target instanceof Element && target !== canvas && target !== document.body &&
        target !== document.documentElement) return;
    startAudio();
    // F11 and Alt+Enter toggle full screen, as in the window.
    if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) {
      event.preventDefault();
      if (!event.repeat) page.toggleFullScreen();
      return;
    }
    const key = keyOf(event);
    if (key === undefined) return;
    event.preventDefault();  // Backspace, Tab, Space and the arrows neither navigate nor scroll
    typeKey(key);
  }
  document.addEventListener('keydown', onKeyDown);

  page.takeKey = function () {
    if (resumeAsked) {
      resumeAsked = false;
      return RESUME;
    }
    if (!runHeld()) return NO_KEY;  // (page.waitKey waits for the hold)
    return keyboard.length > 0 ? keyboard.shift() : NO_KEY;
  };

  // A promise of the next key; NO_KEY once timeoutMs (when not negative) has passed.
  page.waitKey = function (timeoutMs) {
    if (!runHeld()) {
      const hold = runHold;
      return hold.held.then(function (held) {
        if (held || runHold !== hold) return page.waitKey(timeoutMs);
        runHold = null;
        nameTaken = true;
        return RESUME;  // the run gives way, to start again under another name
      });
    }
    if (resumeAsked || keyboard.length > 0) return Promise.resolve(page.takeKey());
    page.waits += 1;
    setState('waiting');
    return new Promise(function (resolve) {
      let timer = null;
      waiter = function (key) {
        waiter = null;
        if (timer !== null) clearTimeout(timer);
        setState('running');
        resolve(key);
      };
      if (timeoutMs >= 0) timer = setTimeout(function () { waiter(NO_KEY); }, timeoutMs);
    });
  };

  // --- sound -------------------------------------------------------------------------

  let audio = null;   // created by the first key: browsers start audio on a user gesture
  let volume = null;
  let nextToneAt = 0; // audio time when the tones queued so far have played
  let muted = false;
  let suspendTimer = null;

  page.startAudio = startAudio;
  function startAudio() {
    if (audio !== null) return;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    audio = new AudioContextClass();
    volume = audio.createGain();
    volume.gain.value = muted ? 0 : TONE_GAIN;
    volume.connect(audio.destination);
    suspendWhenPlayedOut();
  }

  // A running audio context keeps the browser's audio thread busy, silence included: it is
  // suspended once the queued tones have played (one timer, no polling) and resumed for
  // the next tone, as the window closes its audio device.
  function suspendWhenPlayedOut() {
    if (suspendTimer !== null) clearTimeout(suspendTimer);
    const delayMs = Math.max(nextToneAt - audio.currentTime, 0) * 1000 + AUDIO_SLACK_MS;
    suspendTimer = setTimeout(function () {
      suspendTimer = null;
      if (audio.currentTime < nextToneAt) {
        suspendWhenPlayedOut();
      } else if (audio.state === 'running') {
        audio.suspend();
      }
    }, delayMs);
  }

  // A square wave of hz for seconds after the tones before it, each in full; hz 0 is a
  // pause. Before the first key there is no audio, and the tone is dropped.
  page.tone = function (hz, seconds) {
    if (audio === null) return;
    if (audio.state === 'suspended') audio.resume();
    const start = Math.max(audio.currentTime, nextToneAt);
    nextToneAt = start + seconds;
    suspendWhenPlayedOut();
    if (!(hz > 0)) return;
    const oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = hz;
    oscillator.connect(volume);
    oscillator.start(start);
    oscillator.stop(nextToneAt);
  };

  muteButton.addEventListener('click', function () {
    muted = !muted;
    if (volume !== null) volume.gain.value = muted ? 0 : TONE_GAIN;
    muteButton.setAttribute('aria-pressed', String(muted));
    muteButton.textContent = muted ? LABELS.unmute : LABELS.mute;
    focusScreen();
  });

  // --- the end and the start again -----------------------------------------------------

  // The program has ended: the canvas keeps the last screen until "Start again".
  page.ended = function () {
    setState('ended');
    cursor.hidden = true;
    startAgainButton.hidden = false;
    return new Promise(function (resolve) {
      startAgainButton.onclick = function () {
        startAgainButton.onclick = null;
        startAgainButton.hidden = true;
        keyboard.length = 0;
        setState('running');
        focusScreen();
        resolve();
      };
    });
  };

  // --- the browser's storage ---------------------------------------------------------

  // A plain key-value storage over localStorage for the program (PageStorage.h), which
  // keeps its journals and records in it: what the keys and texts mean is the program's.
  // localStorage writes through at once and survives a reload, a closed tab and a crash.
  function localStore() {
    try {
      return window.localStorage;  // null, or a throw, where the browser refuses storage
    } catch (error) {
      return null;
    }
  }
  // A write the storage refuses is said on the page, once, with the journal and the record
  // offered as files (the program keeps what the storage no longer takes).
  function storageRefused() {
    storageFull.hidden = false;
  }
  page.storage = {
    get(key) {
      const store = localStore();
      try {
        return store ? store.getItem(key) : null;
      } catch (error) {
        return null;
      }
    },
    set(key, value) {
      const store = localStore();
      try {
        if (!store) throw new Error('no storage');
        store.setItem(key, value);
        return true;
      } catch (error) {  // the storage is full, or refused
        storageRefused();
        return false;
      }
    },
    // The text is added here, so that a key costs its own characters between the program and
    // the page, not the whole journal's both ways.
    append(key, text) {
      const store = localStore();
      try {
        if (!store) throw new Error('no storage');
        // (No ?? here: the build's minifier drops the parentheses around it.)
        const before = store.getItem(key);
        store.setItem(key, (before === null ? '' : before) + text);
        return true;
      } catch (error) {
        storageRefused();
        return false;
      }
    },
    remove(key) {
      const store = localStore();
      try {
        if (store) store.removeItem(key);
      } catch (error) {
        // A storage that refuses keeps the key; the program does not ask again.
      }
    },
    keys(prefix) {
      const store = localStore();
      const keys = [];
      try {
        for (let i = 0; store && i < store.length; ++i) {
          const key = store.key(i);
          if (key.startsWith(prefix)) keys.push(key);
        }
      } catch (error) {
        // A storage that refuses lists what it gave so far.
      }
      return keys;
    },
  };

  // --- one writer per journal across tabs ------------------------------------------

  // Every journal a tab writes, or is about to, is held by a Web Lock of its name, which
  // the browser lets go when the tab is closed, reloaded or crashes: the program names a new
  // journal after none another tab holds, keeps those from its storage's clean-up, and the
  // page resumes none another tab holds. (Where the browser has no Web Locks, outside a
  // secure context, a tab holds nothing: it writes as if it were alone.)
  const locks = navigator.locks || null;
  const LOCK_PREFIX = 'cuchilla/journal/';
  const heldHere = new Map();  // the journals this tab holds: name -> lets its lock go
  const asked = new Map();     // name -> the promise of a hold asked for and not yet told

  // A promise of whether this tab holds journal name now (taken if no other tab holds it).
  // Asked again before the browser has answered, it is the same promise.
  page.holdJournal = function (name) {
    if (locks === null || heldHere.has(name)) return Promise.resolve(true);
    if (asked.has(name)) return asked.get(name);
    const held = new Promise(function (resolve) {
      locks.request(LOCK_PREFIX + name, {ifAvailable: true}, function (lock) {
        asked.delete(name);
        if (lock === null) {
          resolve(false);
          return undefined;
        }
        resolve(true);
        return new Promise(function (letGo) { heldHere.set(name, letGo); });
      }).catch(function () {  // locks refused: as without them
        asked.delete(name);
        resolve(true);
      });
    });
    asked.set(name, held);
    return held;
  };

  page.letJournalGo = function (name) {
    const letGo = heldHere.get(name);
    if (letGo === undefined) return;
    heldHere.delete(name);
    letGo();
  };

  // The journals other tabs hold, as the browser last told: asked at the start, at each
  // hold taken or refused, and whenever another tab writes to the storage (a journal's first
  // key among others), so that the program has them at once when it names a journal or
  // makes room.
  let heldElsewhere = [];
  function askHeldElsewhere() {
    if (locks === null) return;
    locks.query().then(function (state) {
      heldElsewhere = state.held.map(function (lock) { return lock.name; })
          .filter(function (lock) { return lock.startsWith(LOCK_PREFIX); })
          .map(function (lock) { return lock.slice(LOCK_PREFIX.length); })
          .filter(function (name) { return !heldHere.has(name) && !asked.has(name); });
    }, function () {});
  }
  askHeldElsewhere();
  window.addEventListener('storage', askHeldElsewhere);
  page.journalsHeldElsewhere = function () { return heldElsewhere.join('\n'); };

  // The new journal of the run in progress, held from its start: {name, held (a promise),
  // answer (undefined until told)}; null for a resumed run. The program's waits are
  // answered once the hold is taken (it is, most often, long before the first key); when
  // another tab has taken the name first, the run's first wait gives way (nameTaken), and
  // the program starts the run again under another name, the keys left for it.
  let runHold = null;
  let nameTaken = false;
  page.journalOfRun = function (name) {
    if (name === '') {
      runHold = null;
      return;
    }
    const hold = {name: name, answer: undefined};
    hold.held = page.holdJournal(name).then(function (held) {
      hold.answer = held;
      askHeldElsewhere();
      return held;
    });
    runHold = hold;
  };
  page.takeNameTaken = function () {
    const taken = nameTaken;
    nameTaken = false;
    return taken;
  };
  // Whether the run's waits need not wait for its hold (true once it is held).
  function runHeld() {
    return runHold === null || runHold.answer === true;
  }

  // --- "Resume" ------------------------------------------------------------------------

  // The program offers "Resume" while the last journal is of a run that did not end; name
  // is that journal's.
  let offeredJournal = null;
  let resumedJournal = null;  // the journal "Resume" gave the program, once held
  page.offerResume = function (offered, name) {
    resumeButton.hidden = !offered;
    offeredJournal = offered ? name : null;
    if (offered) resumedJournal = null;
  };

  // "Resume": the run in progress (which has not taken a key) gives way to the last
  // journal, replayed, once this tab holds it; while another tab holds it, the page says so
  // and "Resume" stays for later. The click is a user gesture: the audio starts, for the
  // tones after the replay.
  // (page.resume: the same for the journal the program was just told to offer.)
  page.resume = function () {
    startAudio();
    focusScreen();
    const name = offeredJournal;
    if (name === null) return;
    page.holdJournal(name).then(function (held) {
      if (name === resumedJournal) return;  // pressed twice: the first press resumes it
      if (name !== offeredJournal) {        // the offer was taken back meanwhile
        if (held) page.letJournalGo(name);
        return;
      }
      if (!held) {
        status.textContent = LABELS.openElsewhere;
        return;
      }
      resumedJournal = name;
      status.textContent = '';
      resumeButton.hidden = true;
      keyboard.length = 0;
      if (waiter !== null) {
        waiter(RESUME);
      } else {
        resumeAsked = true;
      }
    });
  };
  resumeButton.addEventListener('click', page.resume);

  // A resumed journal is replayed in slices (WebDevice): between two the page takes its
  // events and shows how far the replay is; the replay goes on once they are handled.
  let replayShown = false;
  page.replaying = function (fraction) {
    status.textContent = LABELS.resuming(Math.floor(fraction * 100));
    replayShown = true;
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
  };
  page.replayed = function () {
    if (replayShown) status.textContent = '';
    replayShown = false;
  };

  muteButton.textContent = LABELS.mute;
  canvas.addEventListener('mousedown', function () { focusScreen(); });

  return page;
})();
