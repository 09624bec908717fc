// SPDX-License-Identifier: GPL-3.0-or-later
// The page's shell, bundled in front of Emscripten's glue after the device's half
// (platform/web/device.js, which makes Module.page): the module's loading, the screen's
// size and the keypad around it, full screen, the buttons that save or copy what the run
// has, the loading of the report's and the camera panel's scripts after the first frame,
// what those scripts call the program through, and the service worker.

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
    if (typeof document !== 'undefined') {
      document.documentElement.classList.remove('starting');  // the help at least is shown
    }
  });
  return {};  // the exports come later, through receiveInstance
};

(function (page) {
  'use strict';
  if (page === null) return;  // in the page's worker (work.js), which has no document

  const PICTURE_WIDTH = 640, PICTURE_HEIGHT = 480;  // both modes are shown as 4:3

  const canvas = document.getElementById('screen');
  const box = document.getElementById('screen-box');
  const main = document.getElementById('main');
  const stage = document.getElementById('stage');
  const work = document.getElementById('work');
  const keypad = document.getElementById('keypad');
  const keypadButton = document.getElementById('keypad-toggle');
  const fullScreenButton = document.getElementById('full-screen');
  const copyButton = document.getElementById('copy-text');
  const copyStatus = document.getElementById('copy-status');
  const recordButton = document.getElementById('download-record');
  const journalButton = document.getElementById('download-journal');
  const screenButton = document.getElementById('download-screen');

  // The page's language, es or en, as index.html's head chose it from the browser's.
  const LABELS = {
    es: {copied: 'Texto copiado.',
         notCopied: 'No se pudo copiar el texto.',
         noRecord: 'Aún no hay registro: la reducción no ha corrido.',
         updated: 'Hay una versión nueva de la página: se usa al abrirla de nuevo.',
         toProgram: 'Teclado → el programa',
         toField: 'Teclado → el campo',
         leaveFullScreen: 'Salir de pantalla completa',
         switchLanguage: 'La página en inglés (se abre de nuevo; «Reanudar» trae la prueba de vuelta)'},
    en: {copied: 'Text copied.',
         notCopied: 'The text could not be copied.',
         noRecord: 'No record yet: the reduction has not run.',
         updated: 'A new version of the page is installed: it opens at the next visit.',
         toProgram: 'Keypad → the program',
         toField: 'Keypad → the field',
         leaveFullScreen: 'Leave full screen',
         switchLanguage: 'The page in Spanish (it opens anew; "Resume" brings the test back)'},
  }[document.documentElement.lang];

  const focusScreen = page.focusScreen;

  // The value of one of the run's own calls (which refuse nothing but a fault, said on
  // the console).
  function call(name) {
    return Module.boundary.call(name, {}).then(function (answer) {
      if ('refusal' in answer) throw new Error(name + ': ' + answer.refusal.message);
      return answer.value;
    });
  }

  // The first frame is shown: the text and the buttons around the screen are laid out now
  // (index.html keeps them from it until then), the screen's size is worked out with them
  // and the screen takes the focus; then the report's and the camera panel's scripts are
  // loaded and the service worker registered, none of which the first frame waits for.
  page.started = function () {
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
  };

  // The picture keeps 4:3 (text mode stretched, as in the window) at the largest whole
  // multiple of 640 x 480 that fits, or the largest 4:3 size when not even that fits (a
  // phone: the full width in portrait). The keypad, when shown, goes below the screen or
  // beside it, whichever leaves the larger screen (beside in a phone's landscape).
  const KEYPAD_BELOW = 4 * 56 + 3 * 6 + 8 + 24;  // CSS px the keypad and its caption take below the screen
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
    } else if (document.fullscreenElement === work) {
      // The screen and the keypad take the whole screen, the keypad below or beside.
      const width = window.innerWidth, height = window.innerHeight;
      size = pictureSize(width, Math.max(height - KEYPAD_BELOW, PICTURE_HEIGHT / 4));
      const besideSize = pictureSize(Math.max(width - KEYPAD_BESIDE, 0), height);
      if (besideSize[0] > size[0]) {
        size = besideSize;
        beside = true;
      }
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

  // Full screen is the screen alone, or the screen and the keypad when the keypad shows
  // (a phone's); a control over the screen's corner leaves it, as Esc and F11 do.
  function toggleFullScreen() {
    const target = keypad.hidden ? box : work;
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (target.requestFullscreen) {
      target.requestFullscreen().catch(function () {});
    }
  }
  page.toggleFullScreen = toggleFullScreen;
  const leaveFullScreen = document.getElementById('leave-full-screen');
  leaveFullScreen.title = LABELS.leaveFullScreen;
  leaveFullScreen.setAttribute('aria-label', LABELS.leaveFullScreen);
  leaveFullScreen.addEventListener('click', function () {
    if (document.fullscreenElement) document.exitFullscreen();
    focusScreen();
  });
  document.addEventListener('fullscreenchange', function () {
    leaveFullScreen.hidden = document.fullscreenElement === null;
  });

  // The keypad: each button types the key its data-key names, as the keyboard's key of
  // that name does. It shows by itself where the main pointer is coarse (a touch screen,
  // most often without a keyboard); the keypad button shows or hides it anywhere. It types
  // into the page's text field that has the focus (the camera panel's knife position, a
  // report option) when one has it, into the program otherwise, and its caption says which.
  // A press on it leaves the focus where it is; a button of it reached by Tab types into
  // the field focused last.
  const keypadTarget = document.getElementById('keypad-target');
  let targetField = null;
  function isTextField(element) {
    return element instanceof HTMLTextAreaElement ||
           (element instanceof HTMLInputElement && /^(text|number|search|tel)$/.test(element.type));
  }
  function fieldName(field) {
    const label = field.labels && field.labels[0];
    const text = label ? Array.from(label.childNodes).filter((n) => n !== field)
                             .map((n) => n.textContent).join(' ') : field.name || field.id;
    return text.replace(/\s+/g, ' ').trim();
  }
  function showTarget() {
    keypadTarget.textContent = targetField === null ? LABELS.toProgram
                                                    : LABELS.toField + ' ' + fieldName(targetField);
    keypadTarget.dataset.target = targetField === null ? 'program' : targetField.id;
  }
  document.addEventListener('focusin', function (event) {
    if (keypad.contains(event.target)) return;
    targetField = isTextField(event.target) ? event.target : null;
    showTarget();
  });
  document.addEventListener('focusout', function (event) {
    if (event.target !== targetField) return;
    if (event.relatedTarget !== null && keypad.contains(event.relatedTarget)) return;
    targetField = null;
    showTarget();
  });
  keypad.addEventListener('pointerdown', function (event) {
    if (event.target.closest('button[data-key]') !== null) event.preventDefault();
  });
  // The key typed into a field as its own keyboard would: a character at the caret (or
  // at the end of a number field, which has none), Backspace the one before it, Enter the
  // field's change.
  function typeIntoField(field, key) {
    const caret = field.selectionStart;
    const hasCaret = typeof caret === 'number';
    if (key === 'Enter') {
      field.dispatchEvent(new Event('change', {bubbles: true}));
      return;
    }
    if (key === 'Backspace') {
      if (!hasCaret) {
        field.value = field.value.slice(0, -1);
      } else if (field.selectionEnd > caret) {
        field.setRangeText('', caret, field.selectionEnd, 'end');
      } else if (caret > 0) {
        field.setRangeText('', caret - 1, caret, 'end');
      }
    } else if (hasCaret) {
      field.setRangeText(key, caret, field.selectionEnd, 'end');
    } else {
      field.value += key;
    }
    field.dispatchEvent(new Event('input', {bubbles: true}));
  }
  keypad.addEventListener('click', function (event) {
    const button = event.target.closest('button[data-key]');
    if (button === null) return;
    if (targetField !== null && targetField.isConnected && !targetField.disabled) {
      typeIntoField(targetField, button.dataset.key);
      return;
    }
    page.startAudio();
    page.typeKey(page.keyNamed(button.dataset.key));
    focusScreen();
  });
  showTarget();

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
    call('run.record').then(function (record) {
      if (record === null) {
        copyStatus.textContent = LABELS.noRecord;
      } else {
        copyStatus.textContent = '';
        download(new Blob([record.text], {type: 'application/json'}), record.name + '.json');
      }
    });
    focusScreen();
  });

  // The run's journal as the program has it, keys the storage refused included.
  journalButton.addEventListener('click', function () {
    call('run.journal').then(function (journal) {
      if (journal !== null) download(new Blob([journal.keys], {type: 'text/plain'}), journal.name + '.keys');
    });
    focusScreen();
  });
  document.getElementById('download-kept-record').addEventListener('click', function () {
    recordButton.click();
  });

  // The canvas holds the screen's pixels exactly (the cursor is an element over it); the
  // file is named by the local time as the program names its files.
  screenButton.addEventListener('click', function () {
    call('run.time-name').then(function (time) {
      canvas.toBlob(function (blob) {
        if (blob !== null) download(blob, 'cuchilla-' + time + '.png');
      }, 'image/png');
    });
    focusScreen();
  });

  fullScreenButton.addEventListener('click', function () {
    toggleFullScreen();
    focusScreen();
  });

  // The screen's text grid, exactly as a headless snapshot's .txt holds it.
  page.screenText = function () {
    return call('run.screen-text');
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
    page.screenText().then(copyText).then(function () {
      copyStatus.textContent = LABELS.copied;
    }, function () {
      copyStatus.textContent = LABELS.notCopied;
    });
    focusScreen();
  });

  // --- what the scripts loaded after the first frame use ----------------------------

  // The report (report.js) and the camera panel (camera.js) call the program through
  // page.call (Module.boundary's one caller: a promise of {value} or {refusal}), save files
  // through page.download, and hear of each reduction (WebDevice calls page.reduced after
  // every one); page.reductions counts them, so that a script loaded after one can catch
  // up.
  page.call = Module.boundary.call;
  page.download = download;
  page.reductions = 0;
  const reductionListeners = [];
  page.reduced = function () {
    page.reductions += 1;
    for (const listener of reductionListeners) listener();
  };
  page.onReduced = function (listener) { reductionListeners.push(listener); };

  // The large view of the prompt (a phone held upright): at every wait, the last three
  // lines of the screen's text that hold something, up to the cursor's row where the
  // cursor shows (the prompt last), each trimmed.
  const screenLines = document.getElementById('screen-lines');
  function showScreenLines() {
    if (canvas.dataset.state !== 'waiting') return;
    page.screenText().then(function (text) {
      let lines = text.split('\n');
      if (page.cursorRow > 0) lines = lines.slice(0, page.cursorRow);
      screenLines.textContent = lines.map((line) => line.trim()).filter((line) => line !== '')
          .slice(-3).join('\n');
    });
  }
  new MutationObserver(showScreenLines).observe(canvas, {attributes: true, attributeFilter: ['data-state']});

  // A tap (a finger or a pen) on the screen, or on its large view of the prompt, is a key
  // where the program waits for any key (its place, run.state, says so): a space.
  function tapped(event) {
    if (event.pointerType === 'mouse' || canvas.dataset.state !== 'waiting') return;
    page.call('run.state').then(function (answer) {
      if ('value' in answer && answer.value.prompt === 'any-key') {
        page.startAudio();
        page.typeKey(page.keyNamed(' '));
      }
    });
  }
  box.addEventListener('pointerup', tapped);
  screenLines.addEventListener('pointerup', tapped);

  // The screen is kept awake (Screen Wake Lock, where the browser has it) while a test is
  // typed (from the program's first key to its end) and while the camera runs. The browser
  // lets the lock go when the page is hidden: it is asked for again when the page shows.
  const awakeFor = new Set();
  let wakeLock = null;
  let wakeAsked = false;
  function holdWakeLock() {
    if (awakeFor.size === 0) {
      if (wakeLock !== null) wakeLock.release().catch(function () {});
      wakeLock = null;
      return;
    }
    if (wakeLock !== null || wakeAsked || !('wakeLock' in navigator) ||
        document.visibilityState !== 'visible') return;
    wakeAsked = true;
    navigator.wakeLock.request('screen').then(function (lock) {
      wakeAsked = false;
      wakeLock = lock;
      lock.addEventListener('release', function () {
        if (wakeLock === lock) wakeLock = null;
      });
      if (awakeFor.size === 0) holdWakeLock();
    }, function () {
      wakeAsked = false;
    });
  }
  page.keepAwake = function (reason, awake) {
    if (awake) awakeFor.add(reason); else awakeFor.delete(reason);
    holdWakeLock();
  };
  document.addEventListener('visibilitychange', holdWakeLock);
  new MutationObserver(function () {
    const state = canvas.dataset.state;
    page.keepAwake('test', state !== 'ended' && page.waits >= 2);
  }).observe(canvas, {attributes: true, attributeFilter: ['data-state']});

  // The page's other language, kept for the next visits: the page is opened anew in it
  // (a test in progress is kept, and "Resume" brings it back).
  document.getElementById('language-switch').addEventListener('click', function () {
    const other = document.documentElement.lang === 'es' ? 'en' : 'es';
    try {
      localStorage.setItem('cuchilla-page/language', other);
    } catch (error) {
      // A storage that refuses: the browser's language stays.
    }
    location.reload();
  });
  document.getElementById('language-switch').title = LABELS.switchLanguage;

  // The night's red: the whole page seen through a red filter (#night-red, the light's
  // brightness in red alone), kept for the next visit.
  const RED_KEY = 'cuchilla-page/red';
  const redButton = document.getElementById('night-red-toggle');
  function showRed(red) {
    document.documentElement.classList.toggle('red', red);
    redButton.setAttribute('aria-pressed', String(red));
  }
  redButton.addEventListener('click', function () {
    const red = !document.documentElement.classList.contains('red');
    showRed(red);
    try {
      localStorage.setItem(RED_KEY, red ? '1' : '0');
    } catch (error) {
      // A storage that refuses: red for this visit only.
    }
    focusScreen();
  });
  try {
    showRed(localStorage.getItem(RED_KEY) === '1');
  } catch (error) {
    showRed(false);
  }

  // The tests kept in the browser, as `cuchilla --journals` lists them (the last written
  // first: its start, the mirror, the zones, the last 1/n), each with "Resume" where its
  // run did not end (and is not the run in progress) and "Download" for its keys. Listed
  // anew when opened and after every reduction.
  const journalList = document.getElementById('journal-list');
  const journalsBox = document.getElementById('journals');
  const JOURNAL_WORDS = {
    es: {started: 'empezada', mirror: 'diámetro', focal: 'focal', zones: 'zonas', state: 'estado',
         running: 'en curso', ended: 'terminada', unfinished: 'sin terminar', damaged: 'dañado',
         resume: 'Reanudar', download: 'Descargar', none: 'No hay pruebas guardadas.'},
    en: {started: 'started', mirror: 'diameter', focal: 'focal', zones: 'zones', state: 'state',
         running: 'in progress', ended: 'ended', unfinished: 'unfinished', damaged: 'damaged',
         resume: 'Resume', download: 'Download', none: 'No tests kept.'},
  }[document.documentElement.lang];
  function journalDate(name) {
    const time = /^(\d{4}-\d\d-\d\d)T(\d\d)-(\d\d)-(\d\d)(-\d+)?$/.exec(name);
    return time ? `${time[1]} ${time[2]}:${time[3]}:${time[4]}${time[5] || ''}` : name;
  }
  function compact(value) {
    return value ? String(+value.toFixed(2)) : '-';
  }
  function listButton(label, action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.addEventListener('click', action);
    return button;
  }
  function listJournals() {
    return call('run.journals').then(function (journals) {
      journalList.textContent = '';
      if (journals.length === 0) {
        journalList.insertRow().insertCell().textContent = JOURNAL_WORDS.none;
        return;
      }
      const head = journalList.createTHead().insertRow();
      const W = JOURNAL_WORDS;
      for (const heading of [W.started, W.mirror, W.focal, W.zones, '1/n', W.state, '']) {
        const cell = document.createElement('th');
        cell.textContent = heading;
        head.appendChild(cell);
      }
      const body = journalList.createTBody();
      for (const journal of journals) {
        const row = body.insertRow();
        row.dataset.journal = journal.name;
        row.insertCell().textContent = journalDate(journal.name);
        row.insertCell().textContent = compact(journal.diameter);
        row.insertCell().textContent = compact(journal.focal_length);
        row.insertCell().textContent = journal.zones ? String(journal.zones) : '-';
        row.insertCell().textContent = journal.lambda_fraction === null ? '-' : compact(journal.lambda_fraction);
        const state = journal.running ? 'running' : journal.ended ? 'ended' : 'unfinished';
        row.insertCell().textContent = JOURNAL_WORDS[state] + (journal.damaged ? ` (${JOURNAL_WORDS.damaged})` : '');
        const actions = row.insertCell();
        if (state === 'unfinished') {
          actions.appendChild(listButton(JOURNAL_WORDS.resume, function () {
            Module.boundary.call('run.offer-journal', {name: journal.name}).then(function (answer) {
              if (answer.value === true) page.resume();
            });
          }));
        }
        actions.appendChild(listButton(JOURNAL_WORDS.download, function () {
          Module.boundary.call('run.journal-keys', {name: journal.name}).then(function (answer) {
            if (answer.value) download(new Blob([answer.value.keys], {type: 'text/plain'}), answer.value.name + '.keys');
          });
        }));
      }
    });
  }
  journalsBox.addEventListener('toggle', function () {
    if (journalsBox.open) listJournals();
  });
  page.onReduced(function () {
    if (journalsBox.open) listJournals();
  });
  page.listJournals = listJournals;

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
        window.localStorage.setItem(VERSION_KEY, version);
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
})(Module.page);
