// SPDX-License-Identifier: GPL-3.0-or-later
// The Map view: the whole surface's map from the camera panel's two series of pictures, the
// knife's edge upright (0°) for one and turned (90°) for the other, and optionally pictures
// of the mirror turned by 90° on its stand. Loaded by the camera panel when a knife's
// orientation is first chosen; its pictures go to the map module in the page's worker
// (PageMap.cpp, cuchilla-map.wasm), which reduces each to its cells' light as it comes.
// Once both series and a reference are there, "Make the map" makes it there as
// `cuchilla-report map` makes it (a progress bar meanwhile) and shows the false-colour map
// with its contours, colour bar (nm and waves) and the astigmatism's axis, the figures, the
// Zernike table, and the downloads: the JSON and the grid's CSV as the command writes them,
// and the picture as PNG.
(function () {
  'use strict';

  const language = document.documentElement.lang;
  const WORDS = {
    es: {
      title: 'Mapa de la superficie',
      intro: 'Dos series de fotos: la cuchilla vertical (0°) y girada (90°), en el mismo comparador, y una ' +
             'referencia (cuchilla retirada). Elija la cuchilla de cada serie arriba.',
      series: 'Cuchilla 0°: %s fotos · cuchilla 90°: %s fotos · espejo girado: %s fotos · referencia: %s',
      yes: 'sí', no: 'no',
      make: 'Hacer el mapa', clear: 'Borrar las fotos del mapa',
      picture: 'Foto', position: 'Posición (mm)', knife: 'Cuchilla', rotation: 'Espejo', reference: 'referencia',
      noTest: 'Escriba primero en las pantallas el espejo (diámetro, distancia focal, cónica).',
      working: 'Haciendo el mapa…',
      wavefront: 'Frente de onda: P-V %s nm (%s ondas), RMS %s nm (%s ondas), Strehl %s',
      astigmatism: 'Astigmatismo: %s nm a %s° (P-V del frente de onda; ± %s nm)',
      mirrorPart: 'el del espejo (gira con él): %s nm a %s° · el del soporte o del probador: %s nm a %s°',
      j: 'j', n: 'n', m: 'm', name: 'término', nm: 'nm', waves: 'ondas', plus: '±',
      json: 'Mapa (JSON)', csv: 'Rejilla (CSV)', png: 'Mapa (PNG)',
      bar: 'superficie, nm', axis: 'eje',
      'no-memory': 'No queda memoria para más fotos: use fotos más pequeñas.',
    },
    en: {
      title: 'Surface map',
      intro: 'Two series of pictures: the knife upright (0°) and turned (90°), on the same dial, and a ' +
             'reference (the knife withdrawn). Choose each series\' knife above.',
      series: 'Knife 0°: %s pictures · knife 90°: %s pictures · mirror turned: %s pictures · reference: %s',
      yes: 'yes', no: 'no',
      make: 'Make the map', clear: 'Clear the map\'s pictures',
      picture: 'Picture', position: 'Position (mm)', knife: 'Knife', rotation: 'Mirror', reference: 'reference',
      noTest: 'First type the mirror in the screens (diameter, focal length, conic).',
      working: 'Making the map…',
      wavefront: 'Wavefront: P-V %s nm (%s wave), RMS %s nm (%s wave), Strehl %s',
      astigmatism: 'Astigmatism: %s nm at %s° (wavefront P-V; ± %s nm)',
      mirrorPart: 'the mirror\'s (turns with it): %s nm at %s° · the stand\'s or the tester\'s: %s nm at %s°',
      j: 'j', n: 'n', m: 'm', name: 'term', nm: 'nm', waves: 'waves', plus: '±',
      json: 'Map (JSON)', csv: 'Grid (CSV)', png: 'Map (PNG)',
      bar: 'surface, nm', axis: 'axis',
      'no-memory': 'No memory is left for more pictures: use smaller ones.',
    },
  }[language === 'es' ? 'es' : 'en'];
  const said = (text, ...values) => values.reduce((out, value) => out.replace('%s', value), text);

  const style = document.createElement('style');
  style.textContent = `
    #map-panel { flex: 1 1 640px; min-width: 0; max-width: 100%; box-sizing: border-box;
                 background: #242424; border: 1px solid #3a3a3a; padding: 4px 12px; margin-top: 8px; }
    #map-panel h2 { font-size: 17px; margin: 6px 0; }
    #map-panel p { margin: 6px 0; }
    #map-panel button { min-height: 40px; margin: 4px 8px 4px 0; }
    #map-panel button:disabled { opacity: 0.5; }
    #map-panel table { border-collapse: collapse; margin: 8px 0; font-variant-numeric: tabular-nums; }
    #map-panel td, #map-panel th { padding: 2px 8px; text-align: right; border-bottom: 1px solid #333; }
    #map-panel .name { text-align: left; }
    @media (max-width: 480px) { #map-panel td, #map-panel th { padding: 2px 3px; } }
    #map-pictures-box { max-height: 10em; overflow-y: auto; }
    #map-zernike-box { max-width: 100%; overflow-x: auto; }
    #map-canvas { display: block; width: 100%; max-width: 560px; height: auto; background: #fff; }
    #map-progress { width: 100%; max-width: 560px; }
    #map-progress[hidden], #map-view[hidden] { display: none; }
    #map-message { color: #f99; }
    #map-message:empty { display: none; }
  `;
  document.head.appendChild(style);

  const section = document.createElement('section');
  section.id = 'map-panel';
  section.innerHTML = `
    <h2></h2>
    <p id="map-intro"></p>
    <p id="map-series" role="status"></p>
    <div id="map-pictures-box"><table id="map-pictures"></table></div>
    <button id="map-make" type="button" disabled></button>
    <button id="map-clear" type="button"></button>
    <progress id="map-progress" max="1" value="0" hidden></progress>
    <p id="map-message" role="status"></p>
    <div id="map-view" hidden data-json="">
      <canvas id="map-canvas" width="560" height="470"></canvas>
      <p id="map-figures"></p>
      <p id="map-astigmatism"></p>
      <p id="map-parts"></p>
      <div id="map-zernike-box"><table id="map-zernike"></table></div>
      <button id="map-download-json" type="button"></button>
      <button id="map-download-csv" type="button"></button>
      <button id="map-download-png" type="button"></button>
    </div>`;
  document.getElementById('camera-panel').after(section);
  const $ = (id) => document.getElementById(id);
  section.querySelector('h2').textContent = WORDS.title;
  $('map-intro').textContent = WORDS.intro;
  $('map-make').textContent = WORDS.make;
  $('map-clear').textContent = WORDS.clear;
  $('map-download-json').textContent = WORDS.json;
  $('map-download-csv').textContent = WORDS.csv;
  $('map-download-png').textContent = WORDS.png;
  section.dataset.state = 'idle';

  const call = Module.page.call;
  const message = $('map-message');
  let pictures = [];  // {name, position, knife, rotation, reference} in the order kept
  let counts = null;  // the map module's answer: {series: {'ROTATION/KNIFE': n}, reference, disc}
  let shown = null;  // the map shown: {json, csv, names, wavelength}

  // --- the pictures ------------------------------------------------------------------

  function listPictures() {
    const table = $('map-pictures');
    table.textContent = '';
    if (pictures.length > 0) {
      const head = table.createTHead().insertRow();
      for (const word of [WORDS.picture, WORDS.position, WORDS.knife, WORDS.rotation]) {
        head.appendChild(document.createElement('th')).textContent = word;
      }
    }
    const body = table.createTBody();
    for (const picture of pictures) {
      const row = body.insertRow();
      row.insertCell().textContent = picture.name;
      row.insertCell().textContent = picture.reference ? WORDS.reference : picture.position.toFixed(3);
      row.insertCell().textContent = picture.knife + '°';
      row.insertCell().textContent = picture.rotation + '°';
    }
    const n = (key) => (counts ? counts.series[key] : 0);
    $('map-series').textContent = said(WORDS.series, n('0/0'), n('0/90'), n('90/0') + n('90/90'),
                                       counts && counts.reference ? WORDS.yes : WORDS.no);
    $('map-make').disabled = !(counts && counts.reference && n('0/0') >= 2 && n('0/90') >= 2);
  }

  // Hands one picture (an ImageData, or an ImageBitmap, which is the worker's from then on)
  // to the map module, which reduces it once whole: a promise of whether it was kept. A
  // bitmap is read in the worker (map-picture.js); an ImageData goes in strips of rows, each
  // copied from it as it goes and then the worker's, so that the page never holds a
  // 12-megapixel picture's RGBA twice.
  const STRIP_ROWS = 1024;
  async function add(source, picture) {
    const args = {position: picture.position, knife: picture.knife, rotation: picture.rotation,
                  reference: picture.reference, tone: picture.tone};
    let answer = null;
    if (!source.data) {
      answer = await call('map.picture', args, source);
    } else {
      const {width, height} = source;
      for (let row = 0; row < height && !(answer && 'refusal' in answer); row += STRIP_ROWS) {
        const rows = Math.min(STRIP_ROWS, height - row);
        answer = await call('map.add', {...args, width, height, row},
                            source.data.slice(row * width * 4, (row + rows) * width * 4));
      }
    }
    if ('refusal' in answer) {
      message.textContent = answer.refusal.kind === 'no-memory' ? WORDS['no-memory'] : answer.refusal.message;
      return false;
    }
    message.textContent = '';
    pictures.push(picture);
    counts = answer.value;
    listPictures();
    return true;
  }

  $('map-clear').addEventListener('click', async function () {
    const answer = await call('map.clear', {});
    pictures = [];
    counts = 'value' in answer ? answer.value : null;
    shown = null;
    $('map-view').hidden = true;
    $('map-view').dataset.json = '';
    listPictures();
  });

  // --- the map -------------------------------------------------------------------------

  // The mirror of the screens with the report's options (its source, inner edge and
  // wavelength), or null.
  async function currentTest() {
    const answer = await call('run.test', {});
    if ('refusal' in answer || answer.value === null) return null;
    const value = (id) => document.getElementById(id)?.value;
    return {diameter: answer.value.diameter, radius_of_curvature: answer.value.radius_of_curvature,
            conic: answer.value.conic, source: value('option-source') === 'fixed' ? 'fixed' : 'moving',
            inner_edge: Number(value('option-inner-edge')) || 0,
            wavelength_nm: Number(value('option-wavelength')) || 560};
  }

  $('map-make').addEventListener('click', async function () {
    const test = await currentTest();
    if (test === null) {
      message.textContent = WORDS.noTest;
      return;
    }
    section.dataset.state = 'mapping';
    $('map-make').disabled = true;
    const progress = $('map-progress');
    progress.value = 0;
    progress.hidden = false;
    message.textContent = WORDS.working;
    const answer = await call('map.map', {test}, null, (done) => { progress.value = done; });
    progress.hidden = true;
    $('map-make').disabled = false;
    if ('refusal' in answer) {
      message.textContent = answer.refusal.message;
      section.dataset.state = 'idle';
      return;
    }
    message.textContent = '';
    shown = {...answer.value, wavelength: test.wavelength_nm, doc: JSON.parse(answer.value.json)};
    showMap(shown);
    section.dataset.state = 'mapped';
  });

  function showMap(map) {
    const doc = map.doc;
    const lambda = map.wavelength;
    $('map-view').dataset.json = map.json;
    $('map-view').hidden = false;
    $('map-figures').textContent = said(WORDS.wavefront, doc.pv_nm.toFixed(1), (doc.pv_nm / lambda).toFixed(3),
                                        doc.rms_nm.toFixed(1), (doc.rms_nm / lambda).toFixed(3),
                                        doc.strehl.toFixed(3));
    const a5 = doc.zernike.find((z) => z.noll === 5), a6 = doc.zernike.find((z) => z.noll === 6);
    // The magnitude's uncertainty as the terms' give it (4√6 times theirs, the larger).
    const spread = 4 * Math.sqrt(6) * Math.max(a5.uncertainty_nm, a6.uncertainty_nm);
    const astigmatism = $('map-astigmatism');
    astigmatism.textContent = said(WORDS.astigmatism, doc.astigmatism.nm.toFixed(1),
                                   doc.astigmatism.axis_deg.toFixed(1), spread.toFixed(1));
    astigmatism.dataset.nm = doc.astigmatism.nm;
    astigmatism.dataset.axis = doc.astigmatism.axis_deg;
    const parts = doc.astigmatism.mirror;
    $('map-parts').textContent = parts
      ? said(WORDS.mirrorPart, parts.nm.toFixed(1), parts.axis_deg.toFixed(1),
             doc.astigmatism.stand.nm.toFixed(1), doc.astigmatism.stand.axis_deg.toFixed(1))
      : '';
    const table = $('map-zernike');
    table.textContent = '';
    const head = table.createTHead().insertRow();
    for (const word of [WORDS.j, WORDS.n, WORDS.m, WORDS.name, WORDS.nm, WORDS.waves, WORDS.plus]) {
      const cell = head.appendChild(document.createElement('th'));
      cell.textContent = word;
      if (word === WORDS.name) cell.className = 'name';
    }
    const body = table.createTBody();
    doc.zernike.forEach((z, i) => {
      const row = body.insertRow();
      row.insertCell().textContent = z.noll;
      row.insertCell().textContent = z.n;
      row.insertCell().textContent = z.m;
      const name = row.insertCell();
      name.className = 'name';
      name.textContent = map.names[i];
      row.insertCell().textContent = z.nm.toFixed(2);
      row.insertCell().textContent = (z.nm / lambda).toFixed(4);
      row.insertCell().textContent = z.uncertainty_nm.toFixed(2);
    });
    drawMap($('map-canvas'), doc, lambda);
  }

  // --- the picture ---------------------------------------------------------------------

  // A height's colour: blue (low) through white to red (high), t from 0 to 1.
  function colourOf(t) {
    const c = Math.max(0, Math.min(1, t));
    const low = [49, 54, 149], mid = [247, 247, 247], high = [165, 0, 38];
    const [from, to, u] = c < 0.5 ? [low, mid, c * 2] : [mid, high, c * 2 - 1];
    return `rgb(${from.map((v, k) => Math.round(v + (to[k] - v) * u)).join(',')})`;
  }

  // The map in its cells, the contours between their centres (marching squares), the
  // astigmatism's axis through the centre, and the colour bar in surface nm and waves.
  function drawMap(canvas, doc, lambda) {
    const context = canvas.getContext('2d');
    const {nx, ny, heights_nm: rows} = doc.grid;
    const size = 400, left = 20, top = 20, cell = size / nx;
    context.fillStyle = '#fff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    let low = Infinity, high = -Infinity;
    for (const row of rows) for (const h of row) if (h !== null) { low = Math.min(low, h); high = Math.max(high, h); }
    if (!(high > low)) high = low + 1;
    const t = (h) => (h - low) / (high - low);
    const at = (i, j) => [left + (i + 0.5) * cell, top + (ny - 0.5 - j) * cell];  // j = 0 the lowest row
    for (let j = 0; j < ny; ++j) {
      for (let i = 0; i < nx; ++i) {
        const h = rows[j][i];
        if (h === null) continue;
        context.fillStyle = colourOf(t(h));
        const [x, y] = at(i, j);
        context.fillRect(x - cell / 2, y - cell / 2, cell + 0.5, cell + 0.5);
      }
    }
    // Contours: ten levels between the lowest and the highest height.
    context.strokeStyle = 'rgba(0,0,0,0.55)';
    context.lineWidth = 1;
    context.beginPath();
    for (let level = 1; level < 10; ++level) {
      const v = low + (high - low) * level / 10;
      for (let j = 0; j + 1 < ny; ++j) {
        for (let i = 0; i + 1 < nx; ++i) {
          const corners = [[i, j], [i + 1, j], [i + 1, j + 1], [i, j + 1]];
          const hs = corners.map(([a, b]) => rows[b][a]);
          if (hs.includes(null)) continue;
          const crossings = [];
          for (let k = 0; k < 4; ++k) {
            const h0 = hs[k], h1 = hs[(k + 1) % 4];
            if ((h0 < v) !== (h1 < v)) {
              const u = (v - h0) / (h1 - h0);
              const [x0, y0] = at(...corners[k]), [x1, y1] = at(...corners[(k + 1) % 4]);
              crossings.push([x0 + (x1 - x0) * u, y0 + (y1 - y0) * u]);
            }
          }
          for (let k = 0; k + 1 < crossings.length; k += 2) {
            context.moveTo(...crossings[k]);
            context.lineTo(...crossings[k + 1]);
          }
        }
      }
    }
    context.stroke();
    // The astigmatism's axis: the meridian of the shortest radius of curvature.
    const angle = doc.astigmatism.axis_deg * Math.PI / 180;
    const cx = left + size / 2, cy = top + size / 2, reach = size / 2;
    context.strokeStyle = '#000';
    context.lineWidth = 2;
    context.setLineDash([8, 5]);
    context.beginPath();
    context.moveTo(cx - reach * Math.cos(angle), cy + reach * Math.sin(angle));
    context.lineTo(cx + reach * Math.cos(angle), cy - reach * Math.sin(angle));
    context.stroke();
    context.setLineDash([]);
    context.fillStyle = '#000';
    context.font = '13px sans-serif';
    context.fillText(`${WORDS.axis} ${doc.astigmatism.axis_deg.toFixed(1)}°`,
                     cx + reach * 0.6 * Math.cos(angle) + 6, cy - reach * 0.6 * Math.sin(angle) - 6);
    // The colour bar, in surface nm and waves.
    const barX = left + size + 24, barW = 16;
    for (let y = 0; y < size; ++y) {
      context.fillStyle = colourOf(1 - y / size);
      context.fillRect(barX, top + y, barW, 1);
    }
    context.strokeStyle = '#000';
    context.lineWidth = 1;
    context.strokeRect(barX, top, barW, size);
    context.fillStyle = '#000';
    context.font = '12px sans-serif';
    for (let k = 0; k <= 4; ++k) {
      const h = high - (high - low) * k / 4, y = top + size * k / 4;
      context.fillText(`${h.toFixed(1)} nm`, barX + barW + 4, y + 4);
      context.fillText(`${(h / lambda).toFixed(3)} λ`, barX + barW + 4, y + 18);
    }
    context.fillText(WORDS.bar, barX, top + size + 40);
  }

  // --- the downloads -------------------------------------------------------------------

  $('map-download-json').addEventListener('click', function () {
    if (shown) Module.page.download(new Blob([shown.json], {type: 'application/json'}), 'map.json');
  });
  $('map-download-csv').addEventListener('click', function () {
    if (shown) Module.page.download(new Blob([shown.csv], {type: 'text/csv'}), 'map.csv');
  });
  $('map-download-png').addEventListener('click', function () {
    if (shown) $('map-canvas').toBlob((blob) => Module.page.download(blob, 'map.png'), 'image/png');
  });

  listPictures();
  Module.page.mapView = {add};
})();
