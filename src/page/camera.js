// SPDX-License-Identifier: GPL-3.0-or-later
// The camera panel: readings found in pictures of the knife-edge shadows, in the page.
// The rear camera's live picture with the virtual Couder mask over it and each zone's
// left and right light as a pair of bars; a field for the knife's position and "Take";
// pictures chosen from files (a phone's camera app) as well. Every picture goes to the
// analysis compiled into the program (PagePhotos.cpp), which keeps it; once every zone
// has pictures on both sides of its null the panel shows the readings with their standard
// uncertainties, and "Use these readings" types them into the readings screen through the
// keyboard's own path (so the journal keeps them), and the report takes them as a set.
// Nothing leaves the page: the pictures are read and analysed here.
//
// The live view runs an animation frame loop only while the camera is on.
(function () {
  'use strict';

  const panel = document.getElementById('camera-panel');
  if (panel === null) return;

  const language = document.documentElement.lang;  // as index.html's head set it
  const WORDS = {
    es: {
      title: 'Lecturas con la cámara',
      guide: 'Cómo se hallan las lecturas en las fotos (en inglés)',
      intro: 'La cámara detrás de la cuchilla: una foto en cada posición de la cuchilla (la del ' +
             'comparador). Una foto con la cuchilla retirada (la referencia) quita la luz desigual.',
      start: 'Encender la cámara', stop: 'Apagar la cámara',
      position: 'Posición de la cuchilla (mm)', reference: 'Cuchilla retirada (referencia)',
      take: 'Tomar', choose: 'Elegir fotos', clear: 'Borrar las fotos',
      use: 'Usar estas lecturas',
      noTest: 'Escriba primero en las pantallas el espejo y sus zonas: la máscara se hace con ellas.',
      noCamera: 'No se pudo abrir la cámara: ',
      noDisc: 'No se ve el disco del espejo.',
      noPosition: 'Escriba la posición de la cuchilla.',
      picture: 'Foto', file: 'Archivo', zone: 'Zona', reading: 'Lectura (mm)', used: 'Fotos usadas',
      referenceRow: 'referencia', remove: 'Quitar', keep: 'Usarla',
      withdrawnView: 'Cuchilla retirada: la referencia (la luz pareja no dice nada del equilibrio).',
      typed: 'Lecturas escritas en la pantalla de lecturas.',
      'no-memory': 'No queda memoria para más fotos: quite algunas o use fotos más pequeñas.',
      unreadable: 'No se puede leer la foto %s.',
      cutShort: 'La foto %s está cortada o dañada.',
      notAtReadings: 'Lleve el programa a la pantalla de lecturas (menú principal, 3) o al menú principal.',
      batch: 'Varias fotos a la vez: la posición de la cuchilla de cada una (de un número con decimales de su ' +
             'nombre, o desde la primera de paso en paso).',
      first: 'Primera (mm)', step: 'Paso (mm)', keepBatch: 'Guardar con estas posiciones', cancel: 'Cancelar',
      batchPositions: 'Escriba la posición de cada foto (números distintos).',
      oneReference: 'La referencia es una sola foto: elíjala sola.',
      tone: 'Tono de las fotos', toneDefault: 'sRGB (un PNG lineal)', toneLinear: 'luz lineal',
      toneAuto: 'hallado en las fotos',
      replace: 'Ya hay una foto en %s mm (%s): ¿reemplazarla?',
      knife: 'Cuchilla (mapa)', knifeNone: 'sin mapa (zonas)', knife0: 'vertical, 0°', knife90: 'girada, 90°',
      rotation: 'Espejo girado',
    },
    en: {
      title: 'Readings from the camera',
      guide: 'How the readings are found in the pictures',
      intro: 'The camera behind the knife: a picture at each knife position (read from the dial ' +
             'indicator). A picture with the knife withdrawn (the reference) takes out uneven lighting.',
      start: 'Start the camera', stop: 'Stop the camera',
      position: 'Knife position (mm)', reference: 'Knife withdrawn (reference)',
      take: 'Take', choose: 'Choose pictures', clear: 'Clear the pictures',
      use: 'Use these readings',
      noTest: 'First type the mirror and its zones in the screens: the mask is made from them.',
      noCamera: 'The camera could not be opened: ',
      noDisc: 'The mirror\'s disc is not in view.',
      noPosition: 'Type the knife\'s position.',
      picture: 'Picture', file: 'File', zone: 'Zone', reading: 'Reading (mm)', used: 'Pictures used',
      referenceRow: 'reference', remove: 'Remove', keep: 'Use it',
      withdrawnView: 'Knife withdrawn: the reference (even light says nothing of a balance).',
      typed: 'Readings typed into the readings screen.',
      'no-memory': 'No memory is left for more pictures: remove some or use smaller ones.',
      unreadable: 'The picture %s cannot be read.',
      cutShort: 'The picture %s is cut short or damaged.',
      notAtReadings: 'Bring the program to the readings screen (main menu, 3) or to the main menu.',
      batch: 'Several pictures at once: the knife position of each (from a number with decimals in its name, ' +
             'or from the first, step by step).',
      first: 'First (mm)', step: 'Step (mm)', keepBatch: 'Keep at these positions', cancel: 'Cancel',
      batchPositions: 'Type the position of each picture (distinct numbers).',
      oneReference: 'The reference is one picture: choose it alone.',
      tone: 'Pictures\' tone', toneDefault: 'sRGB (a PNG linear)', toneLinear: 'linear light',
      toneAuto: 'found in the pictures',
      replace: 'A picture at %s mm is kept already (%s): replace it?',
      knife: 'Knife (map)', knifeNone: 'no map (zones)', knife0: 'upright, 0°', knife90: 'turned, 90°',
      rotation: 'Mirror turned',
    },
  }[language];

  // --- the panel's elements ----------------------------------------------------------

  const style = document.createElement('style');
  style.textContent = `
    #camera-panel { flex: 1 1 640px; min-width: 0; max-width: 100%; box-sizing: border-box;
                    background: #242424; border: 1px solid #3a3a3a; padding: 4px 12px; }
    #camera-panel h2 { font-size: 17px; margin: 6px 0; }
    #camera-panel p { margin: 6px 0; }
    #camera-view { display: block; width: 100%; max-width: 960px; height: auto; background: #000; }
    #camera-view[hidden], #camera-bars[hidden] { display: none; }
    #camera-bars { display: block; width: 100%; max-width: 960px; height: 72px; background: #111; }
    #camera-controls { display: flex; flex-wrap: wrap; gap: 8px 12px; align-items: flex-end; margin: 8px 0; }
    #camera-controls label.field { display: flex; flex-direction: column; font-size: 13px; }
    #camera-controls select { font: inherit; min-height: 40px; background: #111; color: #eee; }
    #camera-controls label[hidden] { display: none; }
    #camera-tone { font: inherit; min-height: 40px; background: #111; color: #eee; border: 1px solid #666; }
    #camera-position { font: inherit; font-size: 18px; width: 7em; min-height: 40px; background: #111;
                       color: #eee; border: 1px solid #666; }
    #camera-controls button, #camera-controls label.button { min-height: 40px; box-sizing: border-box; }
    #camera-take { background: #245; border-color: #48a; min-width: 6em; }
    #camera-panel button:disabled { opacity: 0.5; cursor: default; }
    #camera-controls label.button { display: inline-flex; align-items: center; }
    #camera-panel table { border-collapse: collapse; margin: 8px 0; font-variant-numeric: tabular-nums; }
    #camera-panel td, #camera-panel th { padding: 2px 8px; text-align: right; border-bottom: 1px solid #333; }
    #camera-pictures-box { max-height: 14em; overflow-y: auto; }
    #camera-pictures button { padding: 0 10px; min-height: 28px; }
    #camera-message:empty, #camera-status:empty { display: none; }
    #camera-batch[hidden] { display: none; }
    #camera-batch { border: 1px solid #48a; padding: 4px 8px; margin: 8px 0; }
    #camera-batch input { font: inherit; width: 6em; min-height: 32px; background: #111; color: #eee;
                          border: 1px solid #666; }
    #camera-batch label { display: flex; flex-direction: column; font-size: 13px; }
    #camera-batch-table-box { max-height: 16em; overflow-y: auto; }
    #camera-batch .actions { display: flex; flex-wrap: wrap; gap: 8px; align-items: flex-end; }
    #camera-batch button { min-height: 40px; }
    #camera-message { color: #f99; }
  `;
  document.head.appendChild(style);

  panel.innerHTML = `
    <h2></h2>
    <p id="camera-intro"></p>
    <p><a id="camera-guide" href="photos.html"></a></p>
    <p id="camera-status" role="status"></p>
    <canvas id="camera-view" hidden></canvas>
    <canvas id="camera-bars" hidden></canvas>
    <div id="camera-controls">
      <button id="camera-start" type="button"></button>
      <label class="field"><span id="camera-position-label"></span>
        <input id="camera-position" type="text" inputmode="decimal" autocomplete="off"></label>
      <label><input id="camera-reference" type="checkbox"> <span id="camera-reference-label"></span></label>
      <label class="field"><span id="camera-knife-label"></span><select id="camera-knife">
        <option value=""></option><option value="0"></option><option value="90"></option></select></label>
      <label class="field" id="camera-rotation-field" hidden><span id="camera-rotation-label"></span>
        <select id="camera-rotation"><option value="0">0°</option><option value="90">90°</option></select></label>
      <button id="camera-take" type="button" disabled></button>
      <label class="button"><span id="camera-choose-label"></span>
        <input id="camera-files" type="file" accept="image/*" multiple hidden></label>
      <button id="camera-clear" type="button"></button>
      <label class="field"><span id="camera-tone-label"></span><select id="camera-tone">
        <option value=""></option><option value="linear"></option><option value="auto"></option></select></label>
    </div>
    <form id="camera-batch" hidden>
      <p id="camera-batch-intro"></p>
      <div class="actions"><label><span id="camera-batch-first-label"></span>
          <input id="camera-batch-first" type="text" inputmode="decimal" autocomplete="off"></label>
        <label><span id="camera-batch-step-label"></span>
          <input id="camera-batch-step" type="text" inputmode="decimal" autocomplete="off"></label></div>
      <div id="camera-batch-table-box"><table id="camera-batch-table"></table></div>
      <div class="actions"><button id="camera-batch-keep" type="submit"></button>
        <button id="camera-batch-cancel" type="button"></button></div>
    </form>
    <div id="camera-pictures-box"><table id="camera-pictures"></table></div>
    <p id="camera-message" role="status"></p>
    <table id="camera-readings" data-json=""></table>
    <button id="camera-use" type="button" disabled></button>`;
  const $ = (id) => document.getElementById(id);
  panel.querySelector('h2').textContent = WORDS.title;
  $('camera-intro').textContent = WORDS.intro;
  $('camera-guide').textContent = WORDS.guide;
  $('camera-start').textContent = WORDS.start;
  $('camera-position-label').textContent = WORDS.position;
  $('camera-reference-label').textContent = WORDS.reference;
  $('camera-tone-label').textContent = WORDS.tone;
  [WORDS.toneDefault, WORDS.toneLinear, WORDS.toneAuto].forEach((text, i) => {
    $('camera-tone').options[i].textContent = text;
  });
  $('camera-take').textContent = WORDS.take;
  $('camera-choose-label').textContent = WORDS.choose;
  $('camera-clear').textContent = WORDS.clear;
  $('camera-use').textContent = WORDS.use;
  $('camera-batch-intro').textContent = WORDS.batch;
  $('camera-batch-first-label').textContent = WORDS.first;
  $('camera-batch-step-label').textContent = WORDS.step;
  $('camera-batch-keep').textContent = WORDS.keepBatch;
  $('camera-batch-cancel').textContent = WORDS.cancel;
  $('camera-knife-label').textContent = WORDS.knife;
  $('camera-rotation-label').textContent = WORDS.rotation;
  $('camera-knife').options[0].textContent = WORDS.knifeNone;
  $('camera-knife').options[1].textContent = WORDS.knife0;
  $('camera-knife').options[2].textContent = WORDS.knife90;
  panel.dataset.state = 'idle';
  panel.hidden = false;

  const view = $('camera-view');
  const viewContext = view.getContext('2d', {willReadFrequently: true});
  const bars = $('camera-bars');
  const barsContext = bars.getContext('2d');
  const status = $('camera-status');
  const message = $('camera-message');

  // --- calls into the program ----------------------------------------------------------

  // Every call goes through the page's boundary (page.call): a promise of {value} or
  // {refusal}; the pictures and their analysis are kept off the page's main thread.
  const call = Module.page.call;

  // The test typed in the screens, {diameter, edges, inner_edge}, or null. The inner edge is
  // the report's option (the screens' zones start at the centre).
  function currentTest() {
    return call('run.test').then(function (answer) {
      if ('refusal' in answer || answer.value === null) return null;
      const inner = Number(document.getElementById('option-inner-edge')?.value) || 0;
      return {...answer.value, inner_edge: inner};
    });
  }

  // --- the pictures ------------------------------------------------------------------

  // What the panel lists, in the order kept by the program: {name, position}, and the
  // reference's name.
  let pictures = [];
  let referenceName = null;
  let referenceId = null;  // the reference's pixels in the browser's storage (keepPixels)

  // The number typed in a field (a comma taken for the point), or null.
  function numberIn(field) {
    const text = field.value.trim().replace(',', '.');
    if (text === '' || !Number.isFinite(Number(text))) return null;
    return Number(text);
  }
  function knifePosition() {
    return numberIn($('camera-position'));
  }

  // Keeps one picture (ImageData; `file` the file it was read from, if any) at the knife
  // position of the field (or `at`), or as the reference: a promise of whether it was kept.
  async function keep(pixels, name, at, file) {
    await restored;
    const asReference = at === undefined && $('camera-reference').checked;
    const position = asReference ? 0 : at !== undefined ? at : knifePosition();
    if (position === null) {
      message.textContent = WORDS.noPosition;
      return false;
    }
    // A map's series goes to the Map view alone.
    if ($('camera-knife').value !== '') {
      if (asReference) $('camera-reference').checked = false;
      // Its light through the pictures' tone as the zones' (a tone found from the pictures
      // is found from the zones' readings: the map takes the file's own).
      return (await loadMapView()).add(pixels, {name, position, reference: asReference,
                                                knife: Number($('camera-knife').value),
                                                rotation: Number($('camera-rotation').value),
                                                tone: $('camera-tone').value === 'linear' ? 'linear' : toneOf(file)});
    }
    // A picture at a position kept already replaces that one, once the user agrees.
    const same = asReference ? -1 : pictures.findIndex((picture) => Math.abs(picture.position - position) < 1e-9);
    if (same >= 0) {
      const question = WORDS.replace.replace('%s', position.toFixed(3)).replace('%s', pictures[same].name);
      if (!window.confirm(question)) return false;
      pictures.splice(same, 1);
      await call('photos.remove', {index: same});
    }
    if (asReference) $('camera-reference').checked = false;
    const id = await keepPixels(file ?? pixels);  // before the pixels go to the analysis
    const kept = await call('photos.add', {width: pixels.width, height: pixels.height, name, position,
                                           reference: asReference, tone: toneOf(file)}, pixels.data);
    if ('refusal' in kept) {
      message.textContent = refusalText(kept.refusal);
      return false;
    }
    if (asReference) {
      referenceName = name;
      referenceId = id;
    } else {
      pictures.push({name, position, id});
    }
    return true;
  }

  function listPictures() {
    const table = $('camera-pictures');
    table.textContent = '';
    if (pictures.length === 0 && referenceName === null) return;
    const head = table.insertRow();
    for (const text of [WORDS.picture, WORDS.file, WORDS.position]) {
      head.appendChild(document.createElement('th')).textContent = text;
    }
    head.appendChild(document.createElement('th'));
    const removeButton = (index) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'camera-remove';
      button.textContent = '×';
      button.title = WORDS.remove;
      button.setAttribute('aria-label', WORDS.remove);
      button.addEventListener('click', function () {
        if (index < 0) {
          referenceName = null;
        } else {
          pictures.splice(index, 1);
        }
        analyse(call('photos.remove', {index}));
      });
      return button;
    };
    if (referenceName !== null) {
      const row = table.insertRow();
      row.insertCell().textContent = '—';
      row.insertCell().textContent = referenceName;
      row.insertCell().textContent = WORDS.referenceRow;
      row.insertCell().appendChild(removeButton(-1));
    }
    pictures.forEach((picture, i) => {
      const row = table.insertRow();
      row.insertCell().textContent = String(i + 1);
      row.insertCell().textContent = picture.name;
      row.insertCell().textContent = picture.position.toFixed(3);
      row.insertCell().appendChild(removeButton(i));
      // What the analysis' checks found: the reason, and a control that keeps the picture
      // in the fits all the same.
      if (picture.reason) {
        const cell = row.insertCell();
        cell.className = 'camera-flag';
        const label = cell.appendChild(document.createElement('label'));
        const keep = label.appendChild(document.createElement('input'));
        keep.type = 'checkbox';
        keep.className = 'camera-keep';
        keep.checked = !!picture.keep;
        keep.addEventListener('change', function () {
          picture.keep = keep.checked;
          analyse();
        });
        label.append(` ${WORDS.keep} — ${picture.reason}`);
      }
    });
  }

  // --- the pictures kept across a reload ----------------------------------------------

  // Every picture kept is kept in the browser too (IndexedDB: its pixels under "p" and a
  // number, and under "list" the panel's list, the reference and the test last analysed):
  // after a reload the pictures go to the analysis again, for the test typed by then or
  // else the one they were analysed for, and the panel shows them and their readings.
  // A browser that keeps nothing leaves the panel as it was.
  function kept(mode, work) {
    return new Promise(function (resolve) {
      let opening;
      try {
        opening = indexedDB.open('cuchilla-camera', 1);
      } catch (error) {
        resolve(null);
        return;
      }
      opening.onupgradeneeded = () => opening.result.createObjectStore('kept');
      opening.onerror = () => resolve(null);
      opening.onsuccess = function () {
        const db = opening.result;
        const transaction = db.transaction('kept', mode);
        const request = work(transaction.objectStore('kept'));
        const done = (value) => {
          db.close();
          resolve(value);
        };
        transaction.oncomplete = () => done(request ? request.result ?? null : null);
        transaction.onerror = transaction.onabort = () => done(null);
      };
    });
  }
  // The light of a picture: a camera's frame and a JPEG are sRGB (as the browser decoded
  // them), another file's samples (a PNG's) the light itself, as cuchilla-report takes them.
  function toneOf(file) {
    return file instanceof Blob && file.type !== 'image/jpeg' && !/\.jpe?g$/i.test(file.name ?? '')
      ? 'linear' : 'srgb';
  }
  // A picture kept: its file as it came (small beside its pixels), or a frame's pixels.
  let nextId = 1;
  async function keepPixels(picture) {
    const id = nextId++;
    const value = picture instanceof Blob ? picture
        : {width: picture.width, height: picture.height, data: picture.data};
    await kept('readwrite', (store) => store.put(value, 'p' + id));
    return id;
  }
  // The list as the panel has it, the pixels of pictures no longer in it forgotten.
  function saveKept(test) {
    const list = {pictures, reference: referenceName === null ? null : {name: referenceName, id: referenceId},
                  test: test ?? restoredTest, tone: $('camera-tone').value};
    const ids = new Set([...(referenceName === null ? [] : [referenceId]),
                         ...pictures.map((picture) => picture.id)].map((id) => 'p' + id));
    return kept('readwrite', function (store) {
      store.put(list, 'list');
      store.getAllKeys().onsuccess = function (event) {
        for (const key of event.target.result) if (key !== 'list' && !ids.has(key)) store.delete(key);
      };
    });
  }
  let restoredTest = null;
  const restored = kept('readonly', (store) => store.get('list')).then(async function (list) {
    if (list === null) return;
    restoredTest = list.test;
    $('camera-tone').value = list.tone ?? '';
    const entries = [...(list.reference ? [{...list.reference, reference: true}] : []), ...list.pictures];
    for (const entry of entries) {
      const stored = await kept('readonly', (store) => store.get('p' + entry.id));
      const pixels = stored instanceof Blob ? await pixelsOf(stored) : stored;
      if (pixels === null) continue;
      const answer = await call('photos.add', {width: pixels.width, height: pixels.height, name: entry.name,
                                               position: entry.reference ? 0 : entry.position,
                                               reference: Boolean(entry.reference), tone: toneOf(stored)},
                                pixels.data);
      if ('refusal' in answer) continue;
      nextId = Math.max(nextId, entry.id + 1);
      if (entry.reference) {
        referenceName = entry.name;
        referenceId = entry.id;
      } else {
        pictures.push({name: entry.name, position: entry.position, id: entry.id});
      }
    }
    if (entries.length > 0) await analyse();
  });

  let found = null;  // the last analysis' readings: [{zone, reading, uncertainty, pictures_used}]
  let analysedTest = null;  // the test it was made for, as JSON

  // What a refusal says: the program's own message (the analysis' in the catalog's
  // words, in the page's language), but for memory run out, which the panel says itself.
  function refusalText(refusal) {
    return refusal.kind === 'no-memory' ? WORDS['no-memory'] : refusal.message;
  }

  // Analyses every picture kept (once `before`, a call that changes them, is answered) and
  // shows the readings, or what is missing. Only the last analysis asked for is shown; the
  // panel's data-state is "analysing" until it is.
  let analyses = 0;
  async function analyse(before) {
    const ask = ++analyses;
    panel.dataset.state = 'analysing';
    try {
      await before;
      if (ask === analyses) await analyseNow(ask);
    } finally {
      if (ask === analyses) panel.dataset.state = 'idle';
    }
  }
  async function analyseNow(ask) {
    listPictures();
    status.textContent = '';
    const table = $('camera-readings');
    table.textContent = '';
    table.dataset.json = '';
    found = null;
    $('camera-use').disabled = true;
    const test = (await currentTest()) ?? restoredTest;
    if (ask !== analyses) return;
    analysedTest = JSON.stringify(test);
    saveKept(test);
    if (test === null) {
      message.textContent = WORDS.noTest;
      return;
    }
    if (pictures.length === 0) {
      message.textContent = '';
      return;
    }
    const kept = [];
    pictures.forEach((picture, i) => picture.keep && kept.push(i));
    const answer = await call('photos.analyse', {test, kept, tone: $('camera-tone').value});
    if (ask !== analyses) return;
    // The pictures' checks, with the readings or with a zone's refusal (a flagged picture
    // may be what it lacks).
    const checks = 'refusal' in answer ? answer.refusal.pictures : answer.value.pictures;
    if (checks) {
      checks.forEach((check, i) => {
        if (pictures[i]) pictures[i].reason = check.reason;
      });
      listPictures();
    }
    if ('refusal' in answer) {
      message.textContent = refusalText(answer.refusal);
      return;
    }
    message.textContent = '';
    found = answer.value.zones;
    table.dataset.json = JSON.stringify(answer.value);
    const head = table.insertRow();
    for (const text of [WORDS.zone, WORDS.reading, '±', WORDS.used]) {
      head.appendChild(document.createElement('th')).textContent = text;
    }
    for (const zone of found) {
      const row = table.insertRow();
      row.insertCell().textContent = String(zone.zone);
      row.insertCell().textContent = zone.reading.toFixed(4);
      row.insertCell().textContent = zone.uncertainty.toFixed(4);
      row.insertCell().textContent = zone.pictures_used.map((i) => i + 1).join(' ');
    }
    $('camera-use').disabled = false;
  }

  $('camera-clear').addEventListener('click', function () {
    pictures = [];
    referenceName = null;
    analyse(call('photos.clear'));
  });

  // Whether a JPEG ends before its end-of-image marker (a file cut short, which the browser
  // draws with its missing part grey, to be read wrong without a word): its markers walked
  // to the first scan, then the end looked for after it (0xFF 0xD9 cannot occur inside the
  // scans' data).
  function jpegCutShort(bytes) {
    if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return false;
    let at = 2;
    for (;;) {
      if (at + 4 > bytes.length || bytes[at] !== 0xff) return true;
      const marker = bytes[at + 1];
      if (marker === 0xda) break;
      if (marker === 0xff) at += 1;  // a fill byte
      else if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) at += 2;  // no length
      else at += 2 + ((bytes[at + 2] << 8) | bytes[at + 3]);
    }
    for (let i = at + 2; i + 1 < bytes.length; ++i) {
      if (bytes[i] === 0xff && bytes[i + 1] === 0xd9) return false;
    }
    return true;
  }

  // A picture file's pixels (JPEG and PNG decoded by the browser, turned upright by their
  // EXIF orientation; for a map's series the decoded picture itself, an ImageBitmap), or
  // null, said, when it cannot be read.
  async function pixelsOf(file) {
    let bitmap;
    try {
      if (jpegCutShort(new Uint8Array(await file.arrayBuffer()))) {
        message.textContent = WORDS.cutShort.replace('%s', file.name);
        return null;
      }
      bitmap = await createImageBitmap(file, {imageOrientation: 'from-image'});
    } catch (error) {
      message.textContent = WORDS.unreadable.replace('%s', file.name);
      return null;
    }
    // A map's picture is read by the Map view in strips of rows, never whole.
    if ($('camera-knife').value !== '') return bitmap;
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height);
    canvas.width = canvas.height = 0;  // its pixels let go now, not at the next collection
    return pixels;
  }

  // A picture from a file is kept at the position in the field (one at a time, as a
  // phone's camera app gives them), or as the reference. Several chosen together ask for
  // their positions first (askPositions), the reference being one picture alone.
  $('camera-files').addEventListener('change', async function (event) {
    const files = Array.from(event.target.files);
    event.target.value = '';
    if (files.length === 0) return;
    if (files.length > 1) {
      if ($('camera-reference').checked) {
        message.textContent = WORDS.oneReference;
      } else {
        askPositions(files);
      }
      return;
    }
    const pixels = await pixelsOf(files[0]);
    if (pixels !== null && await keep(pixels, files[0].name, undefined, files[0])) analyse();
  });

  // The knife position a file's name gives: its last number written with decimals
  // (p-0.20.jpg, knife 1,85 mm.png); a number without decimals (p07.jpg) counts the
  // pictures and says no position. Null when there is none.
  function positionInName(name) {
    const numbers = name.replace(/\.[a-z0-9]+$/i, '').match(/-?\d+[.,]\d+/g);
    return numbers === null ? null : Number(numbers[numbers.length - 1].replace(',', '.'));
  }

  // Several files chosen together: a row each, its position from its name, else from the
  // first position and the step (to begin with the field's position, and the step between
  // the last two pictures kept); kept at the positions the rows hold once each is a number
  // and all are distinct.
  let batchFiles = [];
  function askPositions(files) {
    batchFiles = files;
    const kept = pictures.map((picture) => picture.position);
    const field = knifePosition();
    $('camera-batch-first').value = field === null ? '' : String(field);
    $('camera-batch-step').value = kept.length >= 2
        ? String(+(kept[kept.length - 1] - kept[kept.length - 2]).toFixed(4)) : '';
    const table = $('camera-batch-table');
    table.textContent = '';
    const head = table.insertRow();
    for (const text of [WORDS.file, WORDS.position]) head.appendChild(document.createElement('th')).textContent = text;
    for (const file of files) {
      const row = table.insertRow();
      row.insertCell().textContent = file.name;
      const input = document.createElement('input');
      input.type = 'text';
      input.inputMode = 'decimal';
      input.autocomplete = 'off';
      input.setAttribute('aria-label', `${WORDS.position}: ${file.name}`);
      const named = positionInName(file.name);
      if (named !== null) {
        input.value = String(named);
        input.dataset.from = 'name';
      }
      input.addEventListener('input', function () { input.dataset.from = 'typed'; });
      row.insertCell().appendChild(input);
    }
    stepPositions();
    message.textContent = '';
    $('camera-batch').hidden = false;
    $('camera-batch').scrollIntoView({block: 'nearest'});
  }
  // The rows neither named nor typed, from the first position step by step.
  function stepPositions() {
    const first = numberIn($('camera-batch-first'));
    const step = numberIn($('camera-batch-step'));
    let n = 0;
    for (const input of $('camera-batch-table').querySelectorAll('input')) {
      if (!input.dataset.from) {
        const known = first !== null && (n === 0 || step !== null);
        input.value = known ? String(+(first + n * (step || 0)).toFixed(4)) : '';
      }
      n += 1;
    }
  }
  $('camera-batch-first').addEventListener('input', stepPositions);
  $('camera-batch-step').addEventListener('input', stepPositions);
  $('camera-batch-cancel').addEventListener('click', function () {
    batchFiles = [];
    $('camera-batch').hidden = true;
  });
  $('camera-batch').addEventListener('submit', async function (event) {
    event.preventDefault();
    const positions = Array.from($('camera-batch-table').querySelectorAll('input'), numberIn);
    if (positions.includes(null) || new Set(positions).size !== positions.length) {
      message.textContent = WORDS.batchPositions;
      return;
    }
    const files = batchFiles;
    batchFiles = [];
    $('camera-batch').hidden = true;
    message.textContent = '';
    for (const [i, file] of files.entries()) {
      const pixels = await pixelsOf(file);
      if (pixels === null || !(await keep(pixels, file.name, positions[i], file))) break;
    }
    analyse();
  });

  // --- typing the readings -------------------------------------------------------------

  // Where the program is, as it says: 'readings' at the first zone's reading prompt,
  // 'menu' at the main menu's choice, else null.
  function programPlace() {
    return call('run.state').then(function (answer) {
      if ('refusal' in answer) return null;
      const state = answer.value;
      if (state.screen === 'readings' && state.prompt === 'reading' && state.zone === 1) return 'readings';
      if (state.screen === 'main-menu' && state.prompt === 'choice') return 'menu';
      return null;
    });
  }

  let typing = false;  // the readings are being typed: a second click waits for them
  $('camera-use').addEventListener('click', async function () {
    if (found === null || typing) return;
    const readings = found;
    // Readings found for the test kept from before a reload go only into that test.
    const test = await currentTest();
    if (JSON.stringify(test) !== analysedTest) {
      if (test === null) message.textContent = WORDS.noTest;
      else analyse();
      return;
    }
    const place = await programPlace();
    if (place === null) {
      message.textContent = WORDS.notAtReadings;
      return;
    }
    if (typing) return;
    const keys = place === 'menu' ? ['3'] : [];
    for (const zone of readings) keys.push(...zone.reading.toFixed(4), 'Enter');
    keepUncertainties(readings);
    typeAtWaits(keys.map((key) => (key === 'Enter' ? 13 : key.codePointAt(0))));
    message.textContent = '';
    status.textContent = WORDS.typed;
    // The program shows them: the page goes to it, with the confirmation beside it.
    document.getElementById('copy-status').textContent = WORDS.typed;
    document.getElementById('screen-box').scrollIntoView({block: 'start'});
    Module.page.focusScreen();
  });

  // The readings typed, as typed, with their uncertainties, kept in the page's storage (the
  // newest 20) for the report panel: a set of these readings has its intervals from them.
  function keepUncertainties(readings) {
    const key = 'cuchilla-page/camera-readings';
    try {
      const kept = JSON.parse(localStorage.getItem(key)) || [];
      kept.push({values: readings.map((zone) => Number(zone.reading.toFixed(4))),
                 uncertainty: readings.map((zone) => zone.uncertainty)});
      localStorage.setItem(key, JSON.stringify(kept.slice(-20)));
    } catch (error) {
      // A browser that keeps nothing: the report has no intervals from them.
    }
  }

  // Types the keys one at each wait of the program, as an operator does (a screen may
  // empty the keyboard buffer as it opens).
  function typeAtWaits(keys) {
    const screen = document.getElementById('screen');
    const next = function () {
      if (keys.length === 0 || screen.dataset.state !== 'waiting') return;
      Module.page.typeKey(keys.shift());
      if (keys.length === 0) {
        watcher.disconnect();
        typing = false;
      }
    };
    const watcher = new MutationObserver(next);
    watcher.observe(screen, {attributes: true, attributeFilter: ['data-state']});
    typing = true;
    next();
  }

  // --- the live view -------------------------------------------------------------------

  let stream = null;
  let video = null;
  // The last frame measured: how many so far, the time it took, the disc, the balances and
  // the test they were measured for, and whether they were shown as the reference (read by
  // the tests).
  const live = {frames: 0, lastMs: 0, disc: null, balances: null, test: null, shownAs: null};
  window.cuchillaCamera = live;

  // The mask of `test` over the disc: each zone's two windows (within 30 degrees of the
  // horizontal diameter), green where they balance within twice their noise, else the
  // brighter yellow and the darker blue, or all in the reference's white while the knife is
  // withdrawn (no balance to show); the disc's edge red.
  function drawMask(context, disc, test, balances) {
    const scale = disc.radius / (test.diameter / 2);
    const radii = [test.inner_edge, ...test.edges].map((r) => r * scale);
    const span = Math.PI / 6;
    context.lineWidth = Math.max(1, disc.radius / 200);
    context.strokeStyle = '#f33';
    context.beginPath();
    context.arc(disc.x, disc.y, disc.radius, 0, 2 * Math.PI);
    context.stroke();
    balances.forEach((balance, zone) => {
      for (const [centre, light] of [[0, balance.right], [Math.PI, balance.left]]) {
        context.fillStyle = windowColour(balance, light, 0.35);
        context.beginPath();
        context.arc(disc.x, disc.y, radii[zone + 1], centre - span, centre + span);
        context.arc(disc.x, disc.y, radii[zone], centre + span, centre - span, true);
        context.closePath();
        context.fill();
        context.strokeStyle = 'rgba(255, 255, 255, 0.6)';
        context.stroke();
      }
    });
  }

  // A window's colour: the reference's while the knife is withdrawn (the reference box
  // ticked: the light is even, which says nothing of a balance); else green where the
  // zone's two balance within twice their noise, yellow for the lighter, blue for the darker.
  const REFERENCE_COLOUR = [235, 235, 235];
  function withdrawn() {
    return $('camera-reference').checked;
  }
  function windowColour(balance, light, alpha) {
    if (withdrawn()) return `rgba(${REFERENCE_COLOUR.join(', ')}, ${alpha})`;
    if (Math.abs(balance.right - balance.left) <= 2 * balance.uncertainty) return `rgba(40, 220, 60, ${alpha})`;
    const other = light === balance.right ? balance.left : balance.right;
    return light > other ? `rgba(255, 220, 0, ${alpha})` : `rgba(60, 110, 255, ${alpha})`;
  }

  // A pair of bars per zone, left and right window, their height the light passed.
  const BARS_HEIGHT = 72;
  function drawBars(balances) {
    // Drawn at the size shown, in CSS pixels, sharp on a high-density screen.
    const ratio = window.devicePixelRatio || 1;
    const width = bars.clientWidth, height = BARS_HEIGHT;
    if (bars.width !== Math.round(width * ratio) || bars.height !== Math.round(height * ratio)) {
      bars.width = Math.round(width * ratio);
      bars.height = Math.round(height * ratio);
    }
    barsContext.setTransform(ratio, 0, 0, ratio, 0, 0);
    barsContext.fillStyle = '#111';
    barsContext.fillRect(0, 0, width, height);
    if (balances === null) return;
    const slot = width / balances.length;
    const barWidth = Math.min(28, slot / 3);
    barsContext.font = '12px system-ui, sans-serif';
    barsContext.textAlign = 'center';
    balances.forEach((balance, zone) => {
      const middle = slot * (zone + 0.5);
      for (const [side, light] of [[-1, balance.left], [1, balance.right]]) {
        const h = Math.max(0, Math.min(1, light)) * (height - 18);
        barsContext.fillStyle = windowColour(balance, light, 1);
        barsContext.fillRect(middle + (side < 0 ? -barWidth - 2 : 2), height - 16 - h, barWidth, h);
      }
      barsContext.fillStyle = '#ddd';
      barsContext.fillText(String(zone + 1), middle, height - 3);
    });
  }

  // Each animation frame shows the camera's picture with the last measurement's mask over
  // it; one frame at a time is measured, off the page's main thread, and the next when it
  // is done.
  let measuring = false;
  function frame() {
    if (stream === null) return;
    requestAnimationFrame(frame);
    if (video.readyState < 2 || video.videoWidth === 0) return;
    const width = video.videoWidth, height = video.videoHeight;
    if (view.width !== width || view.height !== height) {
      view.width = width;
      view.height = height;
    }
    viewContext.drawImage(video, 0, 0);
    if (!measuring) measure(viewContext.getImageData(0, 0, width, height));
    if (live.test !== null && live.disc !== null) drawMask(viewContext, live.disc, live.test, live.balances);
  }

  async function measure(pixels) {
    measuring = true;
    const started = performance.now();
    try {
      const test = await currentTest();
      if (test === null) {
        live.test = null;
        status.textContent = WORDS.noTest;
        return;
      }
      const answer = await call('photos.live', {width: pixels.width, height: pixels.height, test,
                                                tone: $('camera-tone').value === 'linear' ? 'linear' : 'srgb'},
                                pixels.data);
      if ('value' in answer) {
        live.test = test;
        live.disc = answer.value.disc;
        live.balances = answer.value.balances;
        live.shownAs = withdrawn() ? 'reference' : 'balances';
        status.textContent = withdrawn() ? WORDS.withdrawnView : '';
      } else {
        live.disc = null;
        live.balances = null;
        status.textContent = WORDS.noDisc;
      }
      drawBars(live.balances);
      live.frames += 1;
      live.lastMs = performance.now() - started;
    } finally {
      measuring = false;
    }
  }

  async function startCamera() {
    try {
      stream = await navigator.mediaDevices.getUserMedia({
        audio: false,
        video: {facingMode: {ideal: 'environment'}, width: {ideal: 1280}, height: {ideal: 720}},
      });
    } catch (error) {
      stream = null;
      status.textContent = WORDS.noCamera + error.message;
      return;
    }
    video = document.createElement('video');
    video.muted = true;
    video.playsInline = true;
    video.srcObject = stream;
    await video.play();
    view.hidden = false;
    bars.hidden = false;
    Module.page.keepAwake('camera', true);
    $('camera-take').disabled = false;
    $('camera-start').textContent = WORDS.stop;
    requestAnimationFrame(frame);
  }

  function stopCamera() {
    for (const track of stream.getTracks()) track.stop();
    stream = null;
    video = null;
    view.hidden = true;
    bars.hidden = true;
    Module.page.keepAwake('camera', false);
    $('camera-take').disabled = true;
    $('camera-start').textContent = WORDS.start;
  }

  $('camera-start').addEventListener('click', function () {
    if (stream === null) {
      startCamera();
    } else {
      stopCamera();
    }
  });

  // The camera's frame as it is now, at its full size.
  $('camera-take').addEventListener('click', async function () {
    if (video === null || video.videoWidth === 0) return;
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(video, 0, 0);
    const time = new Date();
    const name = `${WORDS.picture} ${time.toLocaleTimeString()}`;
    const asReference = $('camera-reference').checked;
    if (!(await keep(context.getImageData(0, 0, canvas.width, canvas.height), name))) return;
    // The field steps on by the last step, ready for the next picture.
    const n = pictures.length;
    if (!asReference && n >= 2) {
      const step = pictures[n - 1].position - pictures[n - 2].position;
      $('camera-position').value = String(+(pictures[n - 1].position + step).toFixed(4));
    }
    analyse();
  });

  // --- the map's series --------------------------------------------------------------

  // With a knife's orientation chosen, the pictures are a map's series: the Map view
  // (map.js, and the map module in the page's worker) is loaded at the first choice, and
  // each picture goes to it alone, reduced there to its cells' light as it comes (not kept
  // whole, nor in the browser's storage). The zones' pictures stay as they were.
  let mapView = null;  // a promise of the Map view (map.js's Module.page.mapView)
  function loadMapView() {
    if (mapView === null) {
      mapView = new Promise(function (resolve, reject) {
        const script = document.createElement('script');
        script.src = 'map.js';
        script.onload = () => resolve(Module.page.mapView);
        script.onerror = reject;
        document.body.appendChild(script);
      });
    }
    return mapView;
  }
  $('camera-knife').addEventListener('change', function () {
    $('camera-rotation-field').hidden = $('camera-knife').value === '';
    if ($('camera-knife').value !== '') loadMapView();
  });

  // The analysis follows a change of the test (a reduction), of the report's inner edge or
  // of the pictures' tone.
  document.getElementById('option-inner-edge')?.addEventListener('change', () => analyse());
  $('camera-tone').addEventListener('change', () => pictures.length > 0 && analyse());
  Module.page.onReduced(function () {
    setTimeout(async function () {
      if (JSON.stringify(await currentTest()) !== analysedTest) analyse();
    }, 0);
  });
})();
