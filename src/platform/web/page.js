// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the web device (WebDevice.cpp calls Module.page), bundled in front of
// Emscripten's glue. It owns the canvas, the cursor element over it, the keyboard buffer,
// the Web Audio tones, the browser's storage (for the program's journals) and the page's
// buttons.
//
// Nothing here runs while the program waits: no periodic timer, no animation frame loop.
// A wait is a promise that a key event (or the wait's time-out) resolves; the blinking
// cursor is a CSS animation; one timer suspends the audio after the last tone.
//
// The canvas carries data-state: "running" while the program computes, "waiting" while
// it waits for a key, "ended" after it has ended (until "Start again").
// The module compiled since the page's head began it (index.html), or now; instantiated
// here with the glue's imports, then handed back to the glue.
Module['instantiateWasm'] = function (imports, receiveInstance) {
  const compiled = Module.compiling ||
                   WebAssembly.compileStreaming(fetch('cuchilla.wasm')).catch(function () { return null; });
  compiled.then(function (module) {
    // A server without the WebAssembly type: compiled from the bytes instead.
    return module || fetch('cuchilla.wasm').then(function (response) {
      return response.arrayBuffer();
    }).then(function (bytes) {
      return WebAssembly.compile(bytes);
    });
  }).then(function (module) {
    return WebAssembly.instantiate(module, imports).then(function (instance) {
      receiveInstance(instance, module);
    });
  }).catch(function (error) {
    console.error('cuchilla: el programa no se pudo cargar: ' + error);
    document.documentElement.classList.remove('starting');  // the help at least is shown
  });
  return {};  // the exports come later, through receiveInstance
};

Module.page = (function () {
  'use strict';

  const EXTENDED = 0x110000;  // a key crosses to the program as a code point or this + scan code
  const NO_KEY = -1;
  const RESUME = -2;          // instead of a key: the operator pressed "Resume"
  const CURSOR_ROWS = 2;      // the bottom pixel rows of the cell, as the window draws it
  const CELL_WIDTH = 8, CELL_HEIGHT = 16, COLUMNS = 80;
  const PICTURE_WIDTH = 640, PICTURE_HEIGHT = 480;  // both modes are shown as 4:3
  const TONE_GAIN = 0.15;
  const AUDIO_SLACK_MS = 250;  // after the last tone's end, before the audio is suspended

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const cursor = document.getElementById('cursor');
  const box = document.getElementById('screen-box');
  const main = document.getElementById('main');
  const stage = document.getElementById('stage');
  const work = document.getElementById('work');
  const keypad = document.getElementById('keypad');
  const keypadButton = document.getElementById('keypad-toggle');
  const startAgainButton = document.getElementById('start-again');
  const muteButton = document.getElementById('mute');
  const fullScreenButton = document.getElementById('full-screen');
  const copyButton = document.getElementById('copy-text');
  const copyStatus = document.getElementById('copy-status');
  const resumeButton = document.getElementById('resume');
  const recordButton = document.getElementById('download-record');
  const storageFull = document.getElementById('storage-full');
  const journalButton = document.getElementById('download-journal');
  const screenButton = document.getElementById('download-screen');

  // The page's language, es or en, as index.html's head chose it from the browser's.
  const language = document.documentElement.lang;
  const LABELS = {
    es: {mute: 'Silenciar', unmute: 'Activar el sonido', copied: 'Texto copiado.',
         notCopied: 'No se pudo copiar el texto.',
         noRecord: 'Aún no hay registro: la reducción no ha corrido.',
         openElsewhere: 'Esta prueba está abierta en otra pestaña.',
         resuming: (percent) => 'Reanudando: ' + percent + ' %',
         updated: 'Hay una versión nueva de la página: se usa al abrirla de nuevo.'},
    en: {mute: 'Mute', unmute: 'Unmute', copied: 'Text copied.',
         notCopied: 'The text could not be copied.',
         noRecord: 'No record yet: the reduction has not run.',
         openElsewhere: 'This test is open in another tab.',
         resuming: (percent) => 'Resuming: ' + percent + '%',
         updated: 'A new version of the page is installed: it opens at the next visit.'},
  }[language];

  const page = {
    waits: 0,              // blocking waits that had to wait for a key so far
    firstFrameMs: null,    // performance.now() when the first frame was drawn
  };

  // The screen takes the keys' focus back after a button, without scrolling the page (on a
  // phone the buttons lie below the screen).
  function focusScreen() {
    canvas.focus({preventScroll: true});
  }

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
      started();
    }
  };

  // The first frame is shown: the text and the buttons around the screen are laid out now
  // (index.html keeps them from it until then), the screen's size is worked out with them
  // and the screen takes the focus; then the report's and the camera panel's scripts are
  // loaded and the service worker registered, none of which the first frame waits for.
  function started() {
    document.documentElement.classList.remove('starting');
    layout();
    focusScreen();
    setTimeout(function () {
      for (const name of ['report.js', 'camera.js']) {
        const script = document.createElement('script');
        script.src = name;
        script.async = false;  // run in this order
        document.body.appendChild(script);
      }
      keepForOffline();
    }, 0);
  }

  // The cursor element covers the bottom rows of its cell, in percentages of the canvas,
  // so that it follows the canvas's scaling.
  function placeCursor(visible, row, column, rgb, height) {
    const rows = height / CELL_HEIGHT;
    if (!visible || row < 1 || row > rows || column < 1 || column > COLUMNS) {
      cursor.hidden = true;
      return;
    }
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

  // The picture keeps 4:3 (text mode stretched, as in the window) at the largest whole
  // multiple of 640 x 480 that fits, or the largest 4:3 size when not even that fits (a
  // phone: the full width in portrait). The keypad, when shown, goes below the screen or
  // beside it, whichever leaves the larger screen (beside in a phone's landscape).
  const KEYPAD_BELOW = 4 * 56 + 3 * 6 + 8;  // CSS px the keypad takes below the screen
  const KEYPAD_BESIDE = 4 * 64 + 3 * 6 + 8; // and beside it
  const CONTROLS_ROOM = 64;                 // for the buttons below the screen

  function pictureSize(availableWidth, availableHeight) {
    const scale = Math.floor(Math.min(availableWidth / PICTURE_WIDTH, availableHeight / PICTURE_HEIGHT));
    if (scale >= 1) return [PICTURE_WIDTH * scale, PICTURE_HEIGHT * scale];
    if (availableWidth * 3 <= availableHeight * 4) {
      return [availableWidth, Math.floor(availableWidth * 3 / 4)];
    }
    return [Math.floor(availableHeight * 4 / 3), availableHeight];
  }

  function layout() {
    const full = document.fullscreenElement === box;
    let size;
    let beside = false;
    if (full) {
      size = pictureSize(window.innerWidth, window.innerHeight);
    } else {
      const width = main.clientWidth;
      const top = Math.max(box.getBoundingClientRect().top + window.scrollY, 0);
      const height = Math.max(window.innerHeight - top - CONTROLS_ROOM, PICTURE_HEIGHT / 2);
      size = pictureSize(width, height);
      if (!keypad.hidden) {
        size = pictureSize(width, Math.max(height - KEYPAD_BELOW, PICTURE_HEIGHT / 4));
        // Beside, the screen may take the whole height: the buttons follow below.
        const besideSize = pictureSize(Math.max(width - KEYPAD_BESIDE, 0),
                                       Math.max(window.innerHeight - top, PICTURE_HEIGHT / 4));
        if (besideSize[0] > size[0]) {
          size = besideSize;
          beside = true;
        }
      }
    }
    work.classList.toggle('beside', beside);
    stage.style.width = size[0] + 'px';
    stage.style.height = size[1] + 'px';
    keypad.style.height = beside ? size[1] + 'px' : '';
    keypad.style.width = beside ? '' : Math.min(size[0], KEYPAD_MAX_WIDTH) + 'px';
  }
  const KEYPAD_MAX_WIDTH = 480;
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (box.requestFullscreen) {
      box.requestFullscreen().catch(function () {});
    }
  }

  // --- the keyboard ------------------------------------------------------------------

  const NAMED_KEYS = {
    Enter: 13, Backspace: 8, Escape: 27, Tab: 9,
    ArrowUp: EXTENDED + 72, ArrowDown: EXTENDED + 80, ArrowLeft: EXTENDED + 75,
    ArrowRight: EXTENDED + 77, Home: EXTENDED + 71, End: EXTENDED + 79,
    PageUp: EXTENDED + 73, PageDown: EXTENDED + 81, Insert: EXTENDED + 82, Delete: EXTENDED + 83,
    F1: EXTENDED + 59, F2: EXTENDED + 60, F3: EXTENDED + 61, F4: EXTENDED + 62, F5: EXTENDED + 63,
    F6: EXTENDED + 64, F7: EXTENDED + 65, F8: EXTENDED + 66, F9: EXTENDED + 67, F10: EXTENDED + 68,
    F12: EXTENDED + 134,
  };

  const keyboard = [];   // the keyboard buffer: keys typed, not yet taken
  let waiter = null;     // resolves the wait in progress with a key, or NO_KEY
  let resumeAsked = false;  // "Resume" pressed while the program computed: its next wait gets it

  // The key a KeyboardEvent.key name stands for, or undefined for one that is not the
  // program's (a modifier alone, a dead key).
  function keyNamed(name) {
    if (Object.prototype.hasOwnProperty.call(NAMED_KEYS, name)) return NAMED_KEYS[name];
    const characters = Array.from(name);
    if (characters.length !== 1) return undefined;
    const code = characters[0].codePointAt(0);
    return code >= 32 ? code : undefined;
  }

  // The key a key event stands for, or undefined for one that is not the program's (see
  // keyNamed, and a shortcut with Ctrl, Alt or Meta).
  function keyOf(event) {
    const altGr = event.getModifierState && event.getModifierState('AltGraph');
    const shortcut = (event.ctrlKey || event.altKey || event.metaKey) && !altGr;
    return shortcut ? undefined : keyNamed(event.key);
  }

  // Every key, from the keyboard or the keypad, reaches the program here.
  function typeKey(key) {
    if (canvas.dataset.state === 'ended') return;
    keyboard.push(key);
    restartBlink();
    if (waiter !== null) waiter(keyboard.shift());
  }

  page.typeKey = typeKey;  // the camera panel types its readings here

  function onKeyDown(event) {
    if (event.isComposing) return;
    // Keys typed into the report's options are theirs, not the program's.
    if (event.target instanceof Element && event.target.closest('input, select, textarea')) return;
    startAudio();
    // F11 and Alt+Enter toggle full screen, as in the window.
    if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      return;
    }
    const key = keyOf(event);
    if (key === undefined) return;
    event.preventDefault();  // Backspace, Tab, Space and the arrows neither navigate nor scroll
    typeKey(key);
  }
  document.addEventListener('keydown', onKeyDown);

  // The keypad: each button types the key its data-key names, as the keyboard's key of
  // that name does. It shows by itself where the main pointer is coarse (a touch screen,
  // most often without a keyboard); the keypad button shows or hides it anywhere.
  keypad.addEventListener('click', function (event) {
    const button = event.target.closest('button[data-key]');
    if (button === null) return;
    startAudio();
    typeKey(keyNamed(button.dataset.key));
    focusScreen();
  });

  function showKeypad(shown) {
    keypad.hidden = !shown;
    keypadButton.setAttribute('aria-pressed', String(shown));
  }
  keypadButton.addEventListener('click', function () {
    showKeypad(keypad.hidden);
    layout();
    focusScreen();
  });
  // At the start the screen's size is worked out at the next rendering (no layout forced
  // while the module loads), and again at the first frame.
  showKeypad(window.matchMedia('(pointer: coarse)').matches);
  requestAnimationFrame(layout);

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
      } catch (error) {}
    },
    keys(prefix) {
      const store = localStore();
      const keys = [];
      try {
        for (let i = 0; store && i < store.length; ++i) {
          const key = store.key(i);
          if (key.startsWith(prefix)) keys.push(key);
        }
      } catch (error) {}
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
  // Whether the run's waits must wait for its hold (true when it is held).
  function runHeld() {
    return runHold === null || runHold.answer === true;
  }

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
  resumeButton.addEventListener('click', function () {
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
        copyStatus.textContent = LABELS.openElsewhere;
        return;
      }
      resumedJournal = name;
      copyStatus.textContent = '';
      resumeButton.hidden = true;
      keyboard.length = 0;
      if (waiter !== null) {
        waiter(RESUME);
      } else {
        resumeAsked = true;
      }
    });
  });

  // A resumed journal is replayed in slices (WebDevice): between two the page takes its
  // events and shows how far the replay is; the replay goes on once they are handled.
  let replayShown = false;
  page.replaying = function (fraction) {
    copyStatus.textContent = LABELS.resuming(Math.floor(fraction * 100));
    replayShown = true;
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
  };
  page.replayed = function () {
    if (replayShown) copyStatus.textContent = '';
    replayShown = false;
  };

  // --- the other buttons -------------------------------------------------------------

  // Hands blob to the browser as a downloaded file.
  function download(blob, fileName) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  }

  // The run's test record, as the program stores it (null before its first reduction).
  recordButton.addEventListener('click', function () {
    const record = Module['_cuchilla_record']();
    if (record === 0) {
      copyStatus.textContent = LABELS.noRecord;
    } else {
      copyStatus.textContent = '';
      download(new Blob([UTF8ToString(record)], {type: 'application/json'}),
               UTF8ToString(Module['_cuchilla_journal_name']()) + '.json');
    }
    focusScreen();
  });

  // The run's journal as the program has it, keys the storage refused included.
  journalButton.addEventListener('click', function () {
    const keys = Module['_cuchilla_journal_keys']();
    if (keys !== 0) {
      download(new Blob([UTF8ToString(keys)], {type: 'text/plain'}),
               UTF8ToString(Module['_cuchilla_journal_name']()) + '.keys');
    }
    focusScreen();
  });
  document.getElementById('download-kept-record').addEventListener('click', function () {
    recordButton.click();
  });

  // The canvas holds the screen's pixels exactly (the cursor is an element over it); the
  // file is named by the local time as the program names its files.
  screenButton.addEventListener('click', function () {
    const name = 'cuchilla-' + UTF8ToString(Module['_cuchilla_time_name']()) + '.png';
    canvas.toBlob(function (blob) {
      if (blob !== null) download(blob, name);
    }, 'image/png');
    focusScreen();
  });

  fullScreenButton.addEventListener('click', function () {
    toggleFullScreen();
    focusScreen();
  });

  // The screen's text grid, exactly as a headless snapshot's .txt holds it.
  page.screenText = function () {
    return UTF8ToString(Module['_cuchilla_screen_text']());
  };

  // The clipboard API exists only in secure contexts (https, or a page from 127.0.0.1); a
  // page served over plain http copies through a selected text area instead.
  function copyText(text) {
    if (navigator.clipboard && window.isSecureContext) return navigator.clipboard.writeText(text);
    const area = document.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    const copied = document.execCommand('copy');
    area.remove();
    return copied ? Promise.resolve() : Promise.reject(new Error('copy refused'));
  }

  copyButton.addEventListener('click', function () {
    copyText(page.screenText()).then(function () {
      copyStatus.textContent = LABELS.copied;
    }, function () {
      copyStatus.textContent = LABELS.notCopied;
    });
    focusScreen();
  });

  // --- what the scripts loaded after the first frame use ----------------------------

  // Calls the program's function `name` with strings; its answer is "ok\n..." or "error\n...".
  function callProgram(name, strings) {
    const pointers = strings.map(function (text) { return allocateUTF8(text); });
    try {
      const answer = UTF8ToString(Module['_' + name].apply(null, pointers));
      const end = answer.indexOf('\n');
      return {ok: answer.slice(0, end) === 'ok', text: answer.slice(end + 1)};
    } finally {
      pointers.forEach(function (pointer) { Module['_free'](pointer); });
    }
  }

  // The report (report.js) and the camera panel (camera.js) call the program, read its
  // strings and save files through these, and hear of each reduction (WebDevice calls
  // page.reduced after every one); page.reductions counts them, so that a script loaded
  // after one can catch up.
  page.callProgram = callProgram;
  page.programText = function (pointer) { return UTF8ToString(pointer); };
  page.download = download;
  page.reductions = 0;
  const reductionListeners = [];
  page.reduced = function () {
    page.reductions += 1;
    for (const listener of reductionListeners) listener();
  };
  page.onReduced = function (listener) { reductionListeners.push(listener); };

  // --- offline ---------------------------------------------------------------------

  // The service worker (sw.js) keeps the page's files for visits with no network. The page
  // asks the worker that controls it for its version, at start and whenever another worker
  // takes over, and keeps the last version it was told (`cuchilla-page/version`): a version
  // other than the one kept means the page was updated, and the page says so once; the new
  // files open at the next visit, this one goes on as it is. Asking rather than watching
  // for the change of worker alone also catches a new worker that took over before this
  // script ran.
  // It is registered once the first frame is shown: its fetching of every file then does
  // not compete with the page's own first load.
  const workers = 'serviceWorker' in navigator && window.isSecureContext ? navigator.serviceWorker
                                                                         : null;
  const VERSION_KEY = 'cuchilla-page/version';
  if (workers !== null) {
    workers.addEventListener('message', function (event) {
      const version = event.data && event.data.version;
      if (typeof version !== 'string') return;
      const known = page.storage.get(VERSION_KEY);
      if (known === version) return;
      try {
        const store = localStore();
        if (store) store.setItem(VERSION_KEY, version);
      } catch (error) {
        // Without storage the page cannot tell a new version; it goes on as it is.
      }
      if (known !== null) document.getElementById('update-status').textContent = LABELS.updated;
    });
    const askVersion = function () {
      if (workers.controller !== null) workers.controller.postMessage('version');
    };
    workers.addEventListener('controllerchange', askVersion);
    workers.startMessages();
    askVersion();
  }
  // Registering a worker already registered does not look for a new version, and the
  // browser's own look at a visit may come late or not at all: the page asks for it at
  // every visit. With no network that look fails, and the page goes on with what it has.
  function keepForOffline() {
    if (workers === null) return;
    workers.register('sw.js').then(function (registration) {
      if (workers.controller !== null) registration.update().catch(function () {});
    }, function (error) {
      console.warn('cuchilla: la página no se guarda para usarla sin red: ' + error.message);
    });
  }

  muteButton.textContent = LABELS.mute;
  canvas.addEventListener('mousedown', function () { focusScreen(); });

  return page;
})();
