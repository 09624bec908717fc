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
  const startAgainButton = document.getElementById('start-again');
  const muteButton = document.getElementById('mute');
  const fullScreenButton = document.getElementById('full-screen');
  const copyButton = document.getElementById('copy-text');
  const copyStatus = document.getElementById('copy-status');
  const resumeButton = document.getElementById('resume');
  const recordButton = document.getElementById('download-record');
  const screenButton = document.getElementById('download-screen');

  // The page speaks Spanish to Spanish browsers, English to the others; the program's
  // screens are Spanish whatever the language.
  const language = (navigator.language || '').toLowerCase().startsWith('es') ? 'es' : 'en';
  document.documentElement.lang = language;
  const LABELS = {
    es: {mute: 'Silenciar', unmute: 'Activar el sonido', copied: 'Texto copiado.',
         notCopied: 'No se pudo copiar el texto.',
         noRecord: 'Aún no hay registro: la reducción no ha corrido.'},
    en: {mute: 'Mute', unmute: 'Unmute', copied: 'Text copied.',
         notCopied: 'The text could not be copied.',
         noRecord: 'No record yet: the reduction has not run.'},
  }[language];

  const page = {
    waits: 0,              // blocking waits that had to wait for a key so far
    firstFrameMs: null,    // performance.now() when the first frame was drawn
  };

  // --- state -------------------------------------------------------------------------

  function setState(state) {
    canvas.dataset.state = state;
  }
  setState('running');

  // --- the screen --------------------------------------------------------------------

  let image = null;

  // Shows the frame: rgb holds width x height pixels of 3 bytes.
  page.present = function (rgb, width, height, cursorVisible, cursorRow, cursorColumn, cursorRgb) {
    if (canvas.width !== width || canvas.height !== height || image === null) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      image.data.fill(255);  // opaque; the colour bytes are set below
    }
    const out = image.data;
    for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4) {
      out[o] = rgb[i];
      out[o + 1] = rgb[i + 1];
      out[o + 2] = rgb[i + 2];
    }
    context.putImageData(image, 0, 0);
    placeCursor(cursorVisible, cursorRow, cursorColumn, cursorRgb, height);
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
  };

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
  // multiple of 640 x 480 that fits, or the largest 4:3 size when not even that fits.
  function layout() {
    const full = document.fullscreenElement === box;
    const availableWidth = full ? window.innerWidth : main.clientWidth;
    const availableHeight = full ? window.innerHeight
                                 : Math.max(window.innerHeight - box.getBoundingClientRect().top - 64,
                                            PICTURE_HEIGHT / 2);
    const scale = Math.floor(Math.min(availableWidth / PICTURE_WIDTH, availableHeight / PICTURE_HEIGHT));
    let width, height;
    if (scale >= 1) {
      width = PICTURE_WIDTH * scale;
      height = PICTURE_HEIGHT * scale;
    } else if (availableWidth * 3 <= availableHeight * 4) {
      width = availableWidth;
      height = Math.floor(availableWidth * 3 / 4);
    } else {
      height = availableHeight;
      width = Math.floor(availableHeight * 4 / 3);
    }
    stage.style.width = width + 'px';
    stage.style.height = height + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  layout();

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

  // The key a key event stands for, or undefined for one that is not the program's (a
  // modifier alone, a dead key, a shortcut with Ctrl, Alt or Meta).
  function keyOf(event) {
    const altGr = event.getModifierState && event.getModifierState('AltGraph');
    const shortcut = (event.ctrlKey || event.altKey || event.metaKey) && !altGr;
    if (Object.prototype.hasOwnProperty.call(NAMED_KEYS, event.key)) {
      return shortcut ? undefined : NAMED_KEYS[event.key];
    }
    const characters = Array.from(event.key);
    if (characters.length !== 1 || shortcut) return undefined;
    const code = characters[0].codePointAt(0);
    return code >= 32 ? code : undefined;
  }

  function onKeyDown(event) {
    if (event.isComposing) return;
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
    if (canvas.dataset.state === 'ended') return;
    keyboard.push(key);
    restartBlink();
    if (waiter !== null) waiter(keyboard.shift());
  }
  document.addEventListener('keydown', onKeyDown);

  page.takeKey = function () {
    if (resumeAsked) {
      resumeAsked = false;
      return RESUME;
    }
    return keyboard.length > 0 ? keyboard.shift() : NO_KEY;
  };

  // A promise of the next key; NO_KEY once timeoutMs (when not negative) has passed.
  page.waitKey = function (timeoutMs) {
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
    canvas.focus();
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
        canvas.focus();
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
      if (!store) return false;
      try {
        store.setItem(key, value);
        return true;
      } catch (error) {  // the storage is full, or refused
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

  // The program offers "Resume" while the last journal is of a run that did not end.
  page.offerResume = function (offered) {
    resumeButton.hidden = !offered;
  };

  // "Resume": the run in progress (which has not taken a key) gives way to the last
  // journal, replayed. The click is a user gesture: the audio starts, for the tones after
  // the replay.
  resumeButton.addEventListener('click', function () {
    resumeButton.hidden = true;
    startAudio();
    keyboard.length = 0;
    if (waiter !== null) {
      waiter(RESUME);
    } else {
      resumeAsked = true;
    }
    canvas.focus();
  });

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
    canvas.focus();
  });

  // The canvas holds the screen's pixels exactly (the cursor is an element over it); the
  // file is named by the local time as the program names its files.
  screenButton.addEventListener('click', function () {
    const name = 'cuchilla-' + UTF8ToString(Module['_cuchilla_time_name']()) + '.png';
    canvas.toBlob(function (blob) {
      if (blob !== null) download(blob, name);
    }, 'image/png');
    canvas.focus();
  });

  fullScreenButton.addEventListener('click', function () {
    toggleFullScreen();
    canvas.focus();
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
    canvas.focus();
  });

  muteButton.textContent = LABELS.mute;
  canvas.addEventListener('mousedown', function () { canvas.focus(); });
  canvas.focus();

  return page;
})();
