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

  // The page speaks Spanish to Spanish browsers, English to the others; the program's
  // screens are Spanish whatever the language.
  const language = (navigator.language || '').toLowerCase().startsWith('es') ? 'es' : 'en';
  document.documentElement.lang = language;
  const LABELS = {
    es: {mute: 'Silenciar', unmute: 'Activar el sonido', copied: 'Texto copiado.',
         notCopied: 'No se pudo copiar el texto.',
         noRecord: 'Aún no hay registro: la reducción no ha corrido.',
         updated: 'Hay una versión nueva de la página: se usa al abrirla de nuevo.'},
    en: {mute: 'Mute', unmute: 'Unmute', copied: 'Text copied.',
         notCopied: 'The text could not be copied.',
         noRecord: 'No record yet: the reduction has not run.',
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
  // and the screen takes the focus; then the camera panel's script is loaded and the
  // service worker registered, none of which the first frame waits for.
  function started() {
    document.documentElement.classList.remove('starting');
    layout();
    focusScreen();
    setTimeout(function () {
      const camera = document.createElement('script');
      camera.src = 'camera.js';
      document.body.appendChild(camera);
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
    focusScreen();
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

  // --- the report --------------------------------------------------------------------

  // After every reduction the panel shows cuchilla-report's report of the run's record
  // (main_web_report.cpp: the same reading, reduction and JSON writer), with the options
  // chosen above it; a record opened from a file takes the run's place until the next
  // reduction. #report's data-json holds the document as `cuchilla-report --format json`
  // prints it; the figures, the tables and the plot are drawn from it here.
  const reportPanel = document.getElementById('report-panel');
  const reportElement = document.getElementById('report');
  const reportProblem = document.getElementById('report-problem');
  const reportName = document.getElementById('report-name');
  let reportSource = null;  // {record: the record's text, name: its file name}
  let shownReport = null;   // {page: what cuchilla_report gave, doc: the document parsed}

  const REPORT_WORDS = {
    es: {chord: 'Respecto de la cuerda (1/n de las pantallas)', parabola: 'Respecto de la mejor parábola',
         rms: 'RMS', strehl: 'Strehl', conic: 'Cónica que mejor ajusta', surface: 'superficie',
         wavefront: 'frente de onda', none: 'no se puede saber', zone: 'Zona', set: 'Serie',
         pv: 'P-V sup. (λ)', rmsSet: 'RMS sup. (λ)', radius: 'radio', height: 'altura',
         title: 'Máscara de Couder: D = %s %s, F = %s %s (f/%.2f), %zu zonas',
         instructions: 'Imprimir a tamaño real (100 %, sin ajustar a la página), comprobar la regla y recortar las aberturas grises.',
         zones: 'Zonas',
         ruler: '100 mm: mídala; si no mide 100 mm, la máscara no está a tamaño real',
         page: 'fila %d, columna %d, página %d/%d',
         assembly: '%d filas de %d páginas: recorte una página por sus marcas de esquina y póngala sobre la siguiente de modo que las cruces coincidan'},
    en: {chord: 'About the chord (the screens\' 1/n)', parabola: 'About the best parabola',
         rms: 'RMS', strehl: 'Strehl', conic: 'Best-fit conic', surface: 'surface',
         wavefront: 'wavefront', none: 'cannot be told', zone: 'Zone', set: 'Set',
         pv: 'surface P-V (λ)', rmsSet: 'surface RMS (λ)', radius: 'radius', height: 'height',
         title: 'Couder mask: D = %s %s, F = %s %s (f/%.2f), %zu zones',
         instructions: 'Print at actual size (100 %, no fitting to the page), check the ruler, then cut out the grey openings.',
         zones: 'Zones',
         ruler: '100 mm: measure it; if it is not 100 mm, the mask is not at true size',
         page: 'row %d, column %d, page %d/%d',
         assembly: '%d rows of %d pages: trim one page at its corner marks and lay it over the next so that the crosses meet'},
  }[language];

  const CHOICE_WORDS = {
    es: {moving: 'móvil', fixed: 'fija', mean: 'media', median: 'mediana'},
    en: {moving: 'moving', fixed: 'fixed', mean: 'mean', median: 'median'},
  }[language];
  for (const option of document.querySelectorAll('#report-options option')) {
    if (Object.prototype.hasOwnProperty.call(CHOICE_WORDS, option.value)) {
      option.textContent = CHOICE_WORDS[option.value];
    }
  }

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

  function reportOptions() {
    const value = (id) => document.getElementById(id).value;
    return {source: value('option-source'), inner_edge: Number(value('option-inner-edge')) || 0,
            wavelength_nm: Number(value('option-wavelength')) || 560,
            zone_radius: value('option-zone-radius'), average: value('option-average')};
  }

  const fixed = (x, digits) => (typeof x === 'number' ? x.toFixed(digits) : '—');
  const fraction = (waves) => (waves > 0 ? 'λ/' + (1 / waves).toFixed(1) : '—');

  function element(tag, text) {
    const made = document.createElement(tag);
    if (text !== undefined) made.textContent = text;
    return made;
  }
  function row(table, cells, head) {
    const tr = table.insertRow();
    for (const cell of cells) tr.appendChild(element(head ? 'th' : 'td', cell));
  }

  // An interval of the report (two values, or null when it has none) after its figure.
  const within = (interval, show) => (Array.isArray(interval) ? ` [${show(interval[0])}, ${show(interval[1])}]` : '');

  function showFigures(doc) {
    const table = document.getElementById('report-figures');
    table.textContent = '';
    const W = REPORT_WORDS;
    const chord = doc.chord || doc.classic || {};
    row(table, [W.chord, `${W.surface} ${fixed(chord.surface_pv_waves, 4)} λ`,
                `${W.wavefront} ${fraction(chord.wavefront_pv_waves)}` +
                (doc.classic && doc.classic.one_over_n ? `  (1/${+doc.classic.one_over_n.toPrecision(7)})` : '')]);
    const parabola = doc.best_parabola, rms = doc.rms;
    row(table, [W.parabola, `${W.surface} ${fixed(parabola.surface_pv_waves, 4)} λ`,
                `${W.wavefront} ${fraction(parabola.wavefront_pv_waves)}` +
                within(parabola.wavefront_pv_waves_interval, fraction)]);
    row(table, [W.rms, `${W.surface} ${fixed(rms.surface_waves, 4)} λ`,
                `${W.wavefront} ${fraction(rms.wavefront_waves)}` +
                within(rms.wavefront_waves_interval, fraction)]);
    row(table, [W.strehl, fixed(rms.strehl, 3) + within(rms.strehl_interval, (x) => fixed(x, 3)), '']);
    row(table, [W.conic, doc.best_conic.conic === null ? W.none : 'b = ' + fixed(doc.best_conic.conic, 3),
                `RMS ${fixed(doc.best_conic.surface_rms_waves, 4)} λ`]);
  }

  function showZones(doc) {
    const table = document.getElementById('report-zones');
    table.textContent = '';
    const units = doc.input.units;
    const sets = doc.sets.map((set) => set.name);
    row(table, [REPORT_WORDS.zone, `h (${units})`, 'T', ...sets, 'x', 'σ', 'e', 'H (λ)',
                'H (nm)', ''], true);
    doc.zones.forEach(function (zone, i) {
      row(table, [String(i + 1), fixed(zone.h, 2), fixed(zone.theoretical, 3),
                  ...zone.readings.map((x) => fixed(x, 3)), fixed(zone.reading, 3),
                  fixed(zone.spread, 3), fixed(zone.error, 3), fixed(zone.height, 4),
                  fixed(zone.height * doc.input.wavelength_nm, 1), zone.outlier ? '!' : '']);
    });
    const setTable = document.getElementById('report-sets');
    setTable.textContent = '';
    if (doc.sets.length > 1) {
      row(setTable, [REPORT_WORDS.set, REPORT_WORDS.pv, REPORT_WORDS.rmsSet], true);
      for (const set of doc.sets) {
        row(setTable, [set.name, fixed(set.best_parabola_surface_pv_waves, 4),
                       fixed(set.surface_rms_waves, 4)]);
      }
    }
  }

  // The profile about the best parabola against the radius, in nm (left) and waves (right):
  // the test's in bold, each set's own faint, the zone edges dashed, the hole shaded.
  function plotSvg(report) {
    const data = report.page;
    const doc = report.doc;
    const nm = data.wavelength_nm;
    const width = 720, height = 380, left = 64, right = 64, top = 40, bottom = 44;
    const rim = doc.input.diameter / 2;
    const lines = [data.profile, ...(data.sets.length > 1 ? data.sets.map((set) => set.profile) : [])];
    let low = Math.min(0, ...lines.flat()) * nm, high = Math.max(0, ...lines.flat()) * nm;
    if (high - low < 1) { low -= 0.5; high += 0.5; }
    const pad = (high - low) * 0.1;
    low -= pad;
    high += pad;
    const x = (r) => left + r / rim * (width - left - right);
    const y = (v) => top + (high - v) / (high - low) * (height - top - bottom);
    const f = (v) => v.toFixed(2);
    const path = (profile) => profile.map((v, i) => `${i ? 'L' : 'M'} ${f(x(data.radii[i]))} ${f(y(v * nm))}`).join(' ');
    const parts = [];
    parts.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="sans-serif" font-size="12">`);
    parts.push(`<rect width="${width}" height="${height}" fill="white"/>`);
    if (doc.input.inner_edge > 0) {
      parts.push(`<rect x="${f(x(0))}" y="${top}" width="${f(x(doc.input.inner_edge) - x(0))}" height="${height - top - bottom}" fill="#ddd"/>`);
    }
    // About five lines across the height, at 1, 2 or 5 times a power of ten.
    const rough = (high - low) / 5, power = Math.pow(10, Math.floor(Math.log10(rough)));
    const step = power * (rough / power >= 5 ? 5 : rough / power >= 2 ? 2 : 1);
    for (let v = Math.ceil(low / step) * step; v <= high; v += step) {
      parts.push(`<line x1="${left}" x2="${width - right}" y1="${f(y(v))}" y2="${f(y(v))}" stroke="#eee"/>`);
      parts.push(`<text x="${left - 6}" y="${f(y(v) + 4)}" text-anchor="end">${+v.toFixed(6)}</text>`);
      parts.push(`<text x="${width - right + 6}" y="${f(y(v) + 4)}">${+(v / nm).toFixed(4)}</text>`);
    }
    for (const r of data.radii) {
      parts.push(`<line x1="${f(x(r))}" x2="${f(x(r))}" y1="${top}" y2="${height - bottom}" stroke="#999" stroke-dasharray="4 3"/>`);
      parts.push(`<text x="${f(x(r))}" y="${height - bottom + 16}" text-anchor="middle">${+r.toFixed(2)}</text>`);
    }
    parts.push(`<line x1="${left}" x2="${width - right}" y1="${f(y(0))}" y2="${f(y(0))}" stroke="#666"/>`);
    if (data.sets.length > 1) {
      for (const set of data.sets) parts.push(`<path d="${path(set.profile)}" fill="none" stroke="#8ab" stroke-width="1"/>`);
    }
    parts.push(`<path id="profile" d="${path(data.profile)}" fill="none" stroke="#036" stroke-width="3"/>`);
    parts.push(`<rect x="${left}" y="${top}" width="${width - left - right}" height="${height - top - bottom}" fill="none" stroke="#000"/>`);
    parts.push(`<text x="${width / 2}" y="${height - 8}" text-anchor="middle">${REPORT_WORDS.radius} (${doc.input.units})</text>`);
    parts.push(`<text x="${left}" y="${top - 8}" text-anchor="end">${REPORT_WORDS.height} (nm)</text><text x="${width - right}" y="${top - 8}">(λ)</text>`);
    parts.push(`<text x="${width / 2}" y="20" text-anchor="middle" font-weight="bold">` +
               `P-V ${fraction(doc.best_parabola.wavefront_pv_waves)}, RMS ${fraction(doc.rms.wavefront_waves)}, ` +
               `Strehl ${fixed(doc.rms.strehl, 3)}, λ = ${nm} nm</text>`);
    parts.push('</svg>');
    return parts.join('\n');
  }

  function showReport() {
    if (reportSource === null) return;
    reportPanel.hidden = false;
    reportName.textContent = reportSource.name;
    const answer = callProgram('cuchilla_report',
                               [reportSource.record, reportSource.name, JSON.stringify(reportOptions())]);
    for (const id of ['report-figures', 'report-zones', 'report-sets', 'report-plot']) {
      document.getElementById(id).textContent = '';
    }
    if (!answer.ok) {
      shownReport = null;
      reportElement.dataset.json = '';
      reportProblem.textContent = answer.text;
      return;
    }
    const data = JSON.parse(answer.text);
    shownReport = {page: data, doc: JSON.parse(data.document)};
    reportProblem.textContent = '';
    reportElement.dataset.json = data.document;
    showFigures(shownReport.doc);
    document.getElementById('report-plot').innerHTML = plotSvg(shownReport);
    showZones(shownReport.doc);
  }

  // The run's record has a new entry (WebDevice: after every reduction). The report is
  // made once the program waits again.
  page.reduced = function () {
    setTimeout(function () {
      const record = Module['_cuchilla_record']();
      if (record === 0) return;
      reportSource = {record: UTF8ToString(record),
                      name: UTF8ToString(Module['_cuchilla_journal_name']()) + '.json'};
      showReport();
    }, 0);
  };
  document.getElementById('report-options').addEventListener('change', showReport);
  document.getElementById('report-options').addEventListener('submit', function (event) {
    event.preventDefault();
    showReport();
  });

  document.getElementById('open-record-file').addEventListener('change', function (event) {
    const file = event.target.files[0];
    if (!file) return;
    file.text().then(function (text) {
      reportSource = {record: text, name: file.name};
      showReport();
      event.target.value = '';
    });
  });

  function baseName() {
    return reportSource.name.replace(/\.json$/, '');
  }
  document.getElementById('download-report').addEventListener('click', function () {
    if (shownReport !== null) {
      download(new Blob([shownReport.page.document], {type: 'application/json'}),
               baseName() + '.report.json');
    }
  });
  document.getElementById('download-plot-svg').addEventListener('click', function () {
    if (shownReport !== null) {
      download(new Blob([plotSvg(shownReport)], {type: 'image/svg+xml'}), baseName() + '.plot.svg');
    }
  });
  document.getElementById('download-plot-png').addEventListener('click', function () {
    if (shownReport === null) return;
    const name = baseName() + '.plot.png';
    const picture = new Image();
    const url = URL.createObjectURL(new Blob([plotSvg(shownReport)], {type: 'image/svg+xml'}));
    picture.onload = function () {
      const drawn = document.createElement('canvas');
      drawn.width = picture.width * 2;
      drawn.height = picture.height * 2;
      drawn.getContext('2d').drawImage(picture, 0, 0, drawn.width, drawn.height);
      URL.revokeObjectURL(url);
      drawn.toBlob(function (blob) {
        if (blob !== null) download(blob, name);
      }, 'image/png');
    };
    picture.src = url;
  });

  // The Couder mask of the reported test's zones, at true size for the paper of the
  // browser's country (Letter in the United States and Canada, A4 elsewhere): {sheet: the
  // whole sheet as one SVG, pages: the SVG of each page it prints on, tiles where the sheet
  // is larger than the paper}.
  function maskDocument() {
    if (reportSource === null) return null;
    const paper = /-(US|CA)$/i.test(navigator.language || '') ? 'Letter' : 'A4';
    const W = REPORT_WORDS;
    const texts = {title: W.title, instructions: W.instructions, zones: W.zones, ruler: W.ruler,
                   page: W.page, assembly: W.assembly};
    const answer = callProgram('cuchilla_mask_svg', [reportSource.record, reportSource.name,
                                                     JSON.stringify(reportOptions()), paper,
                                                     JSON.stringify(texts)]);
    if (!answer.ok) {
      reportProblem.textContent = answer.text;
      return null;
    }
    return JSON.parse(answer.text);
  }
  page.maskSvg = function () {
    const mask = maskDocument();
    return mask === null ? null : mask.sheet;
  };
  page.maskPages = function () {
    const mask = maskDocument();
    return mask === null ? null : mask.pages;
  };
  document.getElementById('download-mask').addEventListener('click', function () {
    const svg = page.maskSvg();
    if (svg !== null) download(new Blob([svg], {type: 'image/svg+xml'}), baseName() + '.mask.svg');
  });
  // Printed from a page of its own, each page of the mask a printed page at its size in
  // millimetres (the paper's own, turned as the tiles need, when the mask is tiled).
  document.getElementById('print-mask').addEventListener('click', function () {
    const pages = page.maskPages();
    if (pages === null) return;
    const sheet = window.open('', '_blank');
    if (sheet === null) return;
    const size = pages.length > 1 ? pages[0].match(/ width="([\d.]+mm)" height="([\d.]+mm)"/) : null;
    sheet.document.write('<!DOCTYPE html><title>cuchilla</title><style>@page { margin: 0;' +
                         (size ? ` size: ${size[1]} ${size[2]};` : '') + ' }' +
                         'html, body { margin: 0; } svg { display: block; }' +
                         'svg + svg { break-before: page; }</style>' +
                         pages.map((svg) => svg.replace(/^<\?xml[^>]*>\s*/, '')).join(''));
    sheet.document.close();
    sheet.focus();
    sheet.print();
  });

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
