// SPDX-License-Identifier: GPL-3.0-or-later
// The camera panel: readings found in pictures of the knife-edge shadows, in the page.
// The rear camera's live picture with the virtual Couder mask over it and each zone's
// left and right light as a pair of bars; a field for the knife's position and "Take";
// pictures chosen from files (a phone's camera app) as well. Every picture goes to the
// analysis compiled into the program (main_web_photos.cpp), which keeps it; once every zone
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
      referenceRow: 'referencia', remove: 'Quitar',
      'sizes-differ': 'Las fotos no son todas del mismo tamaño.',
      'no-disc': 'No se encuentra el disco del espejo en las fotos.',
      'no-pictures': 'Faltan fotos: hacen falta al menos dos con la cuchilla puesta.',
      'all-before': 'zona %z: todas las fotos están antes de su nulo; añada fotos entre %a y %b mm.',
      'all-past': 'zona %z: todas las fotos están pasado su nulo; añada fotos entre %a y %b mm.',
      'too-few': 'zona %z: pocas fotos útiles cerca de su nulo; añada fotos entre %a y %b mm.',
      'disc-outside': 'El disco del espejo no está dentro de las fotos.',
      typed: 'Lecturas escritas en la pantalla de lecturas.',
      'no-memory': 'No queda memoria para más fotos: quite algunas o use fotos más pequeñas.',
      unreadable: 'No se puede leer la foto %s.',
      cutShort: 'La foto %s está cortada o dañada.',
      notAtReadings: 'Lleve el programa a la pantalla de lecturas (menú principal, 3) o al menú principal.',
    },
    en: {
      title: 'Readings from the camera',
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
      referenceRow: 'reference', remove: 'Remove',
      'sizes-differ': 'The pictures are not all of one size.',
      'no-disc': 'The mirror\'s disc is not found in the pictures.',
      'no-pictures': 'More pictures are needed: at least two with the knife in.',
      'all-before': 'zone %z: every picture is before its null; add pictures between %a and %b mm.',
      'all-past': 'zone %z: every picture is past its null; add pictures between %a and %b mm.',
      'too-few': 'zone %z: too few usable pictures about its null; add pictures between %a and %b mm.',
      'disc-outside': 'The mirror\'s disc does not lie in the pictures.',
      typed: 'Readings typed into the readings screen.',
      'no-memory': 'No memory is left for more pictures: remove some or use smaller ones.',
      unreadable: 'The picture %s cannot be read.',
      cutShort: 'The picture %s is cut short or damaged.',
      notAtReadings: 'Bring the program to the readings screen (main menu, 3) or to the main menu.',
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
    #camera-message { color: #f99; }
  `;
  document.head.appendChild(style);

  panel.innerHTML = `
    <h2></h2>
    <p id="camera-intro"></p>
    <p id="camera-status" role="status"></p>
    <canvas id="camera-view" hidden></canvas>
    <canvas id="camera-bars" hidden></canvas>
    <div id="camera-controls">
      <button id="camera-start" type="button"></button>
      <label class="field"><span id="camera-position-label"></span>
        <input id="camera-position" type="text" inputmode="decimal" autocomplete="off"></label>
      <label><input id="camera-reference" type="checkbox"> <span id="camera-reference-label"></span></label>
      <button id="camera-take" type="button" disabled></button>
      <label class="button"><span id="camera-choose-label"></span>
        <input id="camera-files" type="file" accept="image/*" multiple hidden></label>
      <button id="camera-clear" type="button"></button>
    </div>
    <div id="camera-pictures-box"><table id="camera-pictures"></table></div>
    <p id="camera-message" role="status"></p>
    <table id="camera-readings" data-json=""></table>
    <button id="camera-use" type="button" disabled></button>`;
  const $ = (id) => document.getElementById(id);
  panel.querySelector('h2').textContent = WORDS.title;
  $('camera-intro').textContent = WORDS.intro;
  $('camera-start').textContent = WORDS.start;
  $('camera-position-label').textContent = WORDS.position;
  $('camera-reference-label').textContent = WORDS.reference;
  $('camera-take').textContent = WORDS.take;
  $('camera-choose-label').textContent = WORDS.choose;
  $('camera-clear').textContent = WORDS.clear;
  $('camera-use').textContent = WORDS.use;
  panel.hidden = false;

  const view = $('camera-view');
  const viewContext = view.getContext('2d', {willReadFrequently: true});
  const bars = $('camera-bars');
  const barsContext = bars.getContext('2d');
  const status = $('camera-status');
  const message = $('camera-message');

  // --- calls into the program ----------------------------------------------------------

  const encoder = new TextEncoder();

  function toProgram(text) {
    const bytes = encoder.encode(text);
    const pointer = Module._malloc(bytes.length + 1);
    Module.HEAPU8.set(bytes, pointer);
    Module.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  }

  // The program's answer "ok\n{json}" or "error\n{json}" at `pointer`, as {ok, value}.
  function fromProgram(pointer) {
    const text = Module.page.programText(pointer);
    const cut = text.indexOf('\n');
    return {ok: text.slice(0, cut) === 'ok', value: JSON.parse(text.slice(cut + 1))};
  }

  // Calls `name` with the picture's pixels (copied into the program's memory) and the other
  // arguments; strings become the program's C strings.
  function callWithPixels(name, pixels, ...rest) {
    const pointers = [];
    try {
      const data = Module._malloc(pixels.data.length);
      if (data === 0) return {ok: false, value: {kind: 'no-memory'}};
      pointers.push(data);
      Module.HEAPU8.set(pixels.data, data);
      const args = rest.map((value) => {
        if (typeof value !== 'string') return value;
        const pointer = toProgram(value);
        pointers.push(pointer);
        return pointer;
      });
      return fromProgram(Module['_' + name](data, pixels.width, pixels.height, ...args));
    } finally {
      pointers.forEach((pointer) => Module._free(pointer));
    }
  }

  function ready() {
    return typeof Module._cuchilla_photos_test === 'function' && Module.calledRun;
  }

  // The test typed in the screens, {diameter, edges, inner_edge}, or null. The inner edge is
  // the report's option (the screens' zones start at the centre).
  function currentTest() {
    if (!ready()) return null;
    const answer = fromProgram(Module._cuchilla_photos_test());
    if (!answer.ok || answer.value === null) return null;
    const inner = Number(document.getElementById('option-inner-edge')?.value) || 0;
    return {...answer.value, inner_edge: inner};
  }

  // --- the pictures ------------------------------------------------------------------

  // What the panel lists, in the order kept by the program: {name, position}, and the
  // reference's name.
  let pictures = [];
  let referenceName = null;

  function knifePosition() {
    const text = $('camera-position').value.trim().replace(',', '.');
    if (text === '' || !Number.isFinite(Number(text))) return null;
    return Number(text);
  }

  // Keeps one picture (ImageData) at the knife position of the field, or as the reference.
  function keep(pixels, name) {
    const asReference = $('camera-reference').checked;
    const position = asReference ? 0 : knifePosition();
    if (position === null) {
      message.textContent = WORDS.noPosition;
      return false;
    }
    const kept = callWithPixels('cuchilla_photos_add', pixels, position, asReference ? 1 : 0);
    if (!kept.ok) {
      message.textContent = WORDS[kept.value.kind];
      return false;
    }
    if (asReference) {
      referenceName = name;
      $('camera-reference').checked = false;
    } else {
      pictures.push({name, position});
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
        Module._cuchilla_photos_remove(index);
        if (index < 0) {
          referenceName = null;
        } else {
          pictures.splice(index, 1);
        }
        analyse();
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
    });
  }

  let found = null;  // the last analysis' readings: [{zone, reading, uncertainty, pictures_used}]
  let analysedTest = null;  // the test it was made for, as JSON

  function fill(template, error) {
    return template.replace('%z', String(error.zone)).replace('%a', error.from.toFixed(2))
        .replace('%b', error.to.toFixed(2));
  }

  // Analyses every picture kept and shows the readings, or what is missing.
  function analyse() {
    listPictures();
    status.textContent = '';
    const table = $('camera-readings');
    table.textContent = '';
    table.dataset.json = '';
    found = null;
    $('camera-use').disabled = true;
    const test = currentTest();
    analysedTest = JSON.stringify(test);
    if (test === null) {
      message.textContent = WORDS.noTest;
      return;
    }
    if (pictures.length === 0) {
      message.textContent = '';
      return;
    }
    const pointer = toProgram(analysedTest);
    let answer;
    try {
      answer = fromProgram(Module._cuchilla_photos_analyse(pointer));
    } finally {
      Module._free(pointer);
    }
    if (!answer.ok) {
      const kind = answer.value.kind;
      message.textContent = Object.prototype.hasOwnProperty.call(WORDS, kind)
                                ? fill(WORDS[kind], answer.value) : kind;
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
    if (ready()) Module._cuchilla_photos_clear();
    pictures = [];
    referenceName = null;
    analyse();
  });

  // Pictures from files, each at the position in the field when it was chosen (one at a
  // time, as a phone's camera app gives them), or as the reference. JPEG and PNG are
  // decoded by the browser, turned upright by their EXIF orientation.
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

  $('camera-files').addEventListener('change', async function (event) {
    const files = Array.from(event.target.files);
    event.target.value = '';
    if (!ready()) return;
    for (const file of files) {
      let bitmap;
      try {
        if (jpegCutShort(new Uint8Array(await file.arrayBuffer()))) {
          message.textContent = WORDS.cutShort.replace('%s', file.name);
          return;
        }
        bitmap = await createImageBitmap(file, {imageOrientation: 'from-image'});
      } catch (error) {
        message.textContent = WORDS.unreadable.replace('%s', file.name);
        return;
      }
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const context = canvas.getContext('2d', {willReadFrequently: true});
      context.drawImage(bitmap, 0, 0);
      bitmap.close();
      if (!keep(context.getImageData(0, 0, canvas.width, canvas.height), file.name)) return;
    }
    analyse();
  });

  // --- typing the readings -------------------------------------------------------------

  // The program's screen: at the first zone's reading prompt, or at the main menu.
  function screenPlace() {
    const text = Module.page.screenText();
    const lines = text.split('\n').filter((line) => line.trim() !== '');
    const last = lines.length > 0 ? lines[lines.length - 1] : '';
    if (/DRO1 zona +1 = mm\. \?\s*$/.test(last)) return 'readings';
    if (text.includes('Menú Principal') && text.includes('Digitar número correspondiente')) return 'menu';
    return null;
  }

  let typing = false;  // the readings are being typed: a second click waits for them
  $('camera-use').addEventListener('click', function () {
    if (found === null || typing) return;
    const place = screenPlace();
    if (place === null) {
      message.textContent = WORDS.notAtReadings;
      return;
    }
    const keys = place === 'menu' ? ['3'] : [];
    for (const zone of found) keys.push(...zone.reading.toFixed(4), 'Enter');
    typeAtWaits(keys.map((key) => (key === 'Enter' ? 13 : key.codePointAt(0))));
    message.textContent = '';
    status.textContent = WORDS.typed;
  });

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
  const live = {frames: 0, lastMs: 0, disc: null, balances: null};  // read by the tests
  window.cuchillaCamera = live;

  // The mask of `test` over the disc: each zone's two windows (within 30 degrees of the
  // horizontal diameter), green where they balance within twice their noise, else the
  // brighter yellow and the darker blue; the disc's edge red.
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

  // A window's colour: green where the zone's two balance within twice their noise, else
  // yellow for the lighter, blue for the darker.
  function windowColour(balance, light, alpha) {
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

  function frame() {
    if (stream === null) return;
    requestAnimationFrame(frame);
    if (video.readyState < 2 || video.videoWidth === 0) return;
    const started = performance.now();
    const width = video.videoWidth, height = video.videoHeight;
    if (view.width !== width || view.height !== height) {
      view.width = width;
      view.height = height;
    }
    viewContext.drawImage(video, 0, 0);
    const test = currentTest();
    if (test === null) {
      status.textContent = WORDS.noTest;
    } else {
      const answer = callWithPixels('cuchilla_photos_live', viewContext.getImageData(0, 0, width, height),
                                    JSON.stringify(test));
      if (answer.ok) {
        live.disc = answer.value.disc;
        live.balances = answer.value.balances;
        drawMask(viewContext, live.disc, test, live.balances);
        status.textContent = '';
      } else {
        live.disc = null;
        live.balances = null;
        status.textContent = WORDS.noDisc;
      }
      drawBars(live.balances);
    }
    live.frames += 1;
    live.lastMs = performance.now() - started;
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
  $('camera-take').addEventListener('click', function () {
    if (video === null || video.videoWidth === 0 || !ready()) return;
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(video, 0, 0);
    const time = new Date();
    const name = `${WORDS.picture} ${time.toLocaleTimeString()}`;
    if (keep(context.getImageData(0, 0, canvas.width, canvas.height), name)) analyse();
  });

  // The analysis follows a change of the test (a reduction) or of the report's inner edge.
  document.getElementById('option-inner-edge')?.addEventListener('change', analyse);
  Module.page.onReduced(function () {
    setTimeout(function () {
      if (JSON.stringify(currentTest()) !== analysedTest) analyse();
    }, 0);
  });
})();
