// SPDX-License-Identifier: GPL-3.0-or-later
// The report panel (index.html's #report-panel), loaded once the first frame is shown
// (page.js): nothing of it is needed before the first reduction.
//
// After every reduction the panel shows cuchilla-report's report of the run's record
// (PageReport.cpp: the same reading, reduction and JSON writer), with the options
// chosen above it; a record opened from a file takes the run's place until the next
// reduction. #report's data-json holds the document as `cuchilla-report --format json`
// prints it; the figures, the tables and the plot are drawn from it here.
(function () {
  'use strict';

  const page = Module.page;
  // The page's language, es or en, as index.html's head chose it from the browser's.
  const language = document.documentElement.lang;

  const reportPanel = document.getElementById('report-panel');
  const reportElement = document.getElementById('report');
  const reportProblem = document.getElementById('report-problem');
  const reportName = document.getElementById('report-name');
  let reportSource = null;  // {record: the record's text, name: its file name}
  let shownReport = null;   // {page: what report.report gave, doc: the document parsed}

  const REPORT_WORDS = {
    es: {chord: 'Respecto de la cuerda (1/n de las pantallas)', parabola: 'Respecto de la mejor parábola',
         conic: 'Cónica que mejor ajusta', none: 'no se puede saber', zone: 'Zona', set: 'Serie',
         pv: 'P-V sup. (λ)', rmsSet: 'RMS sup. (λ)', radius: 'radio', height: 'altura',
         drop: 'Dejar fuera', keep: 'Volver a usar', left: 'fuera', used: 'El informe usa las series ',
         far: (name) => `Las lecturas de la ${name} quedan lejos de las demás: ¿dejarla fuera?`,
         command: 'En la línea de órdenes: ',
         fromCamera: 'Intervalos de las incertidumbres de la cámara:',
         fromPanel: 'Intervalos de la incertidumbre indicada:'},
    en: {chord: 'About the chord (the screens\' 1/n)', parabola: 'About the best parabola',
         conic: 'Best-fit conic', none: 'cannot be told', zone: 'Zone', set: 'Set',
         pv: 'surface P-V (λ)', rmsSet: 'surface RMS (λ)', radius: 'radius', height: 'height',
         drop: 'Leave out', keep: 'Put back', left: 'left out', used: 'The report uses sets ',
         far: (name) => `The readings of ${name} lie far from the others: leave it out?`,
         command: 'On the command line: ',
         fromCamera: 'Intervals from the camera\'s uncertainties:',
         fromPanel: 'Intervals from the stated uncertainty:'},
  }[language];
  // The words the program's catalog has, in the page's language, from the program itself:
  // added to REPORT_WORDS before the first report is shown.
  const CATALOG_WORDS = {surface: 'surface', wavefront: 'wavefront', rms: 'RMS', strehl: 'Strehl'};
  const fromCatalog = page.call('page.texts', {msgids: Object.values(CATALOG_WORDS)}).then(function (answer) {
    for (const [key, msgid] of Object.entries(CATALOG_WORDS)) {
      REPORT_WORDS[key] = 'value' in answer ? answer.value[msgid] : msgid;
    }
  });

  const CHOICE_WORDS = {
    es: {moving: 'móvil', fixed: 'fija', mean: 'media', median: 'mediana'},
    en: {moving: 'moving', fixed: 'fixed', mean: 'mean', median: 'median'},
  }[language];
  for (const option of document.querySelectorAll('#report-options option')) {
    if (Object.prototype.hasOwnProperty.call(CHOICE_WORDS, option.value)) {
      option.textContent = CHOICE_WORDS[option.value];
    }
  }

  function reportOptions() {
    const value = (id) => document.getElementById(id).value;
    return {source: value('option-source'), inner_edge: Number(value('option-inner-edge')) || 0,
            wavelength_nm: Number(value('option-wavelength')) || 560,
            zone_radius: value('option-zone-radius'), average: value('option-average'),
            drop_sets: droppedSets, reading_uncertainty: statedUncertainty()};
  }
  // One reading's standard uncertainty as the panel states it (mm), as a list: the
  // intervals of a test of one set.
  function statedUncertainty() {
    const u = document.getElementById('option-reading-uncertainty').valueAsNumber;
    return Number.isFinite(u) ? [u] : [];
  }
  // The uncertainties of the camera panel's readings (camera.js keeps those it typed, with
  // their uncertainties, in the page's storage) for the report's one set where it is one
  // of them (each reading within 1e-5 of the four decimals typed), else null.
  function cameraUncertainty(doc) {
    if (doc.sets.length !== 1) return null;
    let kept = [];
    try {
      kept = JSON.parse(localStorage.getItem('cuchilla-page/camera-readings')) || [];
    } catch (error) {
      // Nothing kept.
    }
    const found = kept.reverse().find((camera) => camera.values.length === doc.zones.length &&
        doc.zones.every((zone, i) => Math.abs(zone.readings[0] - camera.values[i]) <= 1e-5));
    return found ? found.uncertainty : null;
  }
  // The numbers (from 1) of the sets the user left out of the report: kept while the same
  // run's record is reported (a set added by a new reduction keeps them out), forgotten
  // for another record.
  let droppedSets = [];
  function dropSet(number, dropped) {
    droppedSets = dropped ? [...droppedSets, number].sort((a, b) => a - b)
                          : droppedSets.filter((n) => n !== number);
    showReport();
  }
  // A set's name as the page says it: a record's unnamed sets, `set N` (its only set,
  // `readings`, set 1), in its language.
  const setName = (name) => name.replace(/^(?:set (\d+)|readings)$/,
                                         (_, n) => `${REPORT_WORDS.set.toLowerCase()} ${n || 1}`);

  const fixed = (x, digits) => (typeof x === 'number' ? x.toFixed(digits) : '—');
  // A wavefront error as a fraction of the wavelength (λ/4), in waves from one wave up (where
  // λ/N would round to λ/1.0 or less), 0 as 0.
  const fraction = (waves) => (typeof waves !== 'number' ? '—' : waves === 0 ? '0'
      : waves < 1 ? 'λ/' + (1 / waves).toFixed(1) : waves.toFixed(2) + ' λ');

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

  // A figure in waves, its number and λ kept on one line (a narrow column wraps before it).
  const waves = (x) => fixed(x, 4) + '\u00a0λ';
  function showFigures(doc) {
    const table = document.getElementById('report-figures');
    table.textContent = '';
    const W = REPORT_WORDS;
    const chord = doc.chord || doc.classic || {};
    row(table, [W.chord, `${W.surface} ${waves(chord.surface_pv_waves)}`,
                `${W.wavefront} ${fraction(chord.wavefront_pv_waves)}` +
                (doc.classic && doc.classic.one_over_n ? `  (1/${+doc.classic.one_over_n.toPrecision(7)})` : '')]);
    const parabola = doc.best_parabola, rms = doc.rms;
    row(table, [W.parabola, `${W.surface} ${waves(parabola.surface_pv_waves)}`,
                `${W.wavefront} ${fraction(parabola.wavefront_pv_waves)}` +
                within(parabola.wavefront_pv_waves_interval, fraction)]);
    row(table, [W.rms, `${W.surface} ${waves(rms.surface_waves)}`,
                `${W.wavefront} ${fraction(rms.wavefront_waves)}` +
                within(rms.wavefront_waves_interval, fraction)]);
    row(table, [W.strehl, fixed(rms.strehl, 3) + within(rms.strehl_interval, (x) => fixed(x, 3)), '']);
    row(table, [W.conic, doc.best_conic.conic === null ? W.none : 'b = ' + fixed(doc.best_conic.conic, 3),
                `RMS ${waves(doc.best_conic.surface_rms_waves)}`]);
  }

  // What each column of the zone table holds, said when its header is tapped (and as its
  // title); `more` marks the columns a phone shows only after "more".
  const ZONE_COLUMNS = {
    es: {zone: 'Zona: su número, desde el centro', h: 'h: el radio de la zona',
         T: 'T: la lectura que daría un paraboloide perfecto (−h²/2R con la fuente móvil, −h²/R con la fija)',
         set: (name) => `${name}: la lectura de esa serie`,
         x: 'x: la lectura de la zona, el promedio de las series', σ: 'σ: la dispersión de las lecturas de las series',
         e: 'e: el error de la zona, (T − T₁) − x', Hw: 'H (λ): la altura de la superficie en el borde exterior de la zona, respecto de la mejor parábola, en longitudes de onda',
         Hn: 'H (nm): la misma altura en nanómetros', mark: '!: la dispersión de la zona pasa de tres veces la mediana',
         more: 'más columnas', fewer: 'menos columnas'},
    en: {zone: 'Zone: its number, from the centre', h: 'h: the zone\'s radius',
         T: 'T: the reading a perfect paraboloid would give (−h²/2R with a moving source, −h²/R with a fixed one)',
         set: (name) => `${name}: that set's reading`,
         x: 'x: the zone\'s reading, the sets\' average', σ: 'σ: the spread of the sets\' readings',
         e: 'e: the zone\'s error, (T − T₁) − x', Hw: 'H (λ): the surface\'s height at the zone\'s outer edge, about the best parabola, in waves',
         Hn: 'H (nm): the same height in nanometres', mark: '!: the zone\'s spread is more than three times the median',
         more: 'more columns', fewer: 'fewer columns'},
  }[language];
  const zoneNote = document.getElementById('report-zone-note');
  const moreButton = document.getElementById('report-zones-more');
  function showMore(all) {
    reportElement.classList.toggle('all-columns', all);
    moreButton.setAttribute('aria-expanded', String(all));
    moreButton.textContent = all ? ZONE_COLUMNS.fewer : ZONE_COLUMNS.more;
  }
  moreButton.addEventListener('click', () => showMore(!reportElement.classList.contains('all-columns')));
  showMore(false);
  document.getElementById('report-zones').addEventListener('click', function (event) {
    const head = event.target.closest('th');
    if (head !== null && head.title) zoneNote.textContent = head.title;
  });

  function showZones(doc) {
    const table = document.getElementById('report-zones');
    table.textContent = '';
    zoneNote.textContent = '';
    const units = doc.input.units;
    const sets = doc.sets.map((set) => setName(set.name));
    const C = ZONE_COLUMNS;
    // Each column: its header, what it says, whether a phone keeps it behind "more".
    const columns = [[REPORT_WORDS.zone, C.zone], [`h (${units})`, C.h], ['T', C.T, true],
                     ...sets.map((name) => [name, C.set(name), true]), ['x', C.x], ['σ', C.σ, true],
                     ['e', C.e], ['H (λ)', C.Hw], ['H (nm)', C.Hn, true], ['', C.mark, true]];
    row(table, columns.map((column) => column[0]), true);
    doc.zones.forEach(function (zone, i) {
      row(table, [String(i + 1), fixed(zone.h, 2), fixed(zone.theoretical, 3),
                  ...zone.readings.map((x) => fixed(x, 3)), fixed(zone.reading, 3),
                  fixed(zone.spread, 3), fixed(zone.error, 3), fixed(zone.height, 4),
                  fixed(zone.height * doc.input.wavelength_nm, 1), zone.outlier ? '!' : '']);
    });
    for (const tr of table.rows) {
      columns.forEach(function ([, note, more], j) {
        if (more) tr.cells[j].classList.add('more');
        if (tr.rowIndex === 0) tr.cells[j].title = note;
      });
    }
    showSets(doc);
  }

  // Every set of the test, those the report used with their figures and those left out,
  // each with a button that leaves it out or puts it back; which sets the report used, the
  // set it finds far from the others, and the command that gives the same report.
  function showSets(doc) {
    const setTable = document.getElementById('report-sets');
    const notes = document.getElementById('report-set-notes');
    setTable.textContent = '';
    notes.textContent = '';
    const dropped = new Map((doc.dropped_sets || []).map((set) => [set.number, set.name]));
    const count = doc.sets.length + dropped.size;
    if (count < 2) return;
    const W = REPORT_WORDS;
    row(setTable, [W.set, W.pv, W.rmsSet, ''], true);
    const used = [];
    let next = 0;
    for (let number = 1; number <= count; ++number) {
      const isDropped = dropped.has(number);
      const set = isDropped ? {name: dropped.get(number)} : doc.sets[next++];
      if (!isDropped) used.push(number);
      row(setTable, [setName(set.name), isDropped ? W.left : fixed(set.best_parabola_surface_pv_waves, 4),
                     isDropped ? '' : fixed(set.surface_rms_waves, 4), '']);
      const button = element('button', isDropped ? W.keep : W.drop);
      button.type = 'button';
      button.dataset.set = String(number);
      button.disabled = !isDropped && doc.sets.length === 1;  // the report needs one set
      button.addEventListener('click', () => dropSet(number, !isDropped));
      setTable.rows[setTable.rows.length - 1].cells[3].appendChild(button);
    }
    const line = (text) => notes.appendChild(element('p', text));
    line(W.used + used.join(', ') + '.');
    if (doc.far_set) {
      const far = line(W.far(setName(doc.far_set.name)) + ' ');
      far.className = 'far-set';
      const button = element('button', W.drop);
      button.type = 'button';
      button.addEventListener('click', () => dropSet(doc.far_set.number, true));
      far.appendChild(button);
    }
    line(W.command).appendChild(element('code', commandLine(doc)));
  }

  // The command that prints the panel's report of the record downloaded.
  function commandLine(doc) {
    const stated = doc.input.reading_uncertainty;
    return `cuchilla-report ${reportSource.name} --sets same-mirror` +
           droppedSets.map((n) => ` --drop-set ${n}`).join('') +
           (stated ? ` --reading-uncertainty ${stated.join(',')}` : '');
  }

  // Where the intervals come from when the report has one set: the camera's uncertainties
  // of the readings it found, or the uncertainty stated above; with the command line.
  function showUncertainty(doc, from) {
    const note = document.getElementById('report-uncertainty-note');
    note.textContent = '';
    if (from === null || doc.uncertainty?.source !== 'reading_uncertainty') return;
    const u = doc.input.reading_uncertainty.map((x) => x.toFixed(4)).join(', ');
    const text = from === 'camera' ? REPORT_WORDS.fromCamera : REPORT_WORDS.fromPanel;
    note.textContent = `${text} ±${u} ${doc.input.units}. `;
    if (doc.sets.length + (doc.dropped_sets || []).length < 2) {
      note.append(REPORT_WORDS.command, element('code', commandLine(doc)));
    }
  }

  // The plot, drawn by the program from the same layout as `cuchilla-report --plot`.
  function plotSvg(report) {
    return report.page.plot_svg;
  }

  // The report of the record shown with the options chosen, made off the page's main
  // thread; only the last one asked for is shown.
  let asked = 0;
  function showReport() {
    if (reportSource === null) return Promise.resolve();
    reportPanel.hidden = false;
    reportName.textContent = reportSource.name;
    const ask = ++asked;
    const options = reportOptions();
    const reportWith = (chosen) => page.call('report.report', {record: reportSource.record,
                                                             origin: reportSource.name, options: chosen});
    let from = options.reading_uncertainty.length > 0 ? 'panel' : null;
    return fromCatalog.then(() => reportWith(options)).then(function (answer) {
      // The camera's readings as the one set: their own uncertainties give the intervals.
      const camera = 'value' in answer ? cameraUncertainty(JSON.parse(answer.value.document)) : null;
      if (camera === null) return answer;
      from = 'camera';
      return reportWith({...options, reading_uncertainty: camera});
    }).then(function (answer) {
      if (ask !== asked) return;
      for (const id of ['report-figures', 'report-zones', 'report-sets', 'report-set-notes', 'report-plot',
                        'report-uncertainty-note']) {
        document.getElementById(id).textContent = '';
      }
      if ('refusal' in answer && droppedSets.length > 0) {
        // Sets left out of a test that no longer has them (the run went on to another
        // mirror): the report of every set.
        droppedSets = [];
        return showReport();
      }
      if ('refusal' in answer) {
        shownReport = null;
        reportElement.dataset.json = '';
        reportProblem.textContent = answer.refusal.message;
        return;
      }
      const data = answer.value;
      shownReport = {page: data, doc: JSON.parse(data.document)};
      reportProblem.textContent = '';
      reportElement.dataset.json = data.document;
      showFigures(shownReport.doc);
      document.getElementById('report-plot').innerHTML = plotSvg(shownReport);
      showZones(shownReport.doc);
      showUncertainty(shownReport.doc, from);
    });
  }

  // The run's record has a new entry (WebDevice: after every reduction, or before this
  // script was loaded). The report is made once the program waits again.
  function reduced() {
    setTimeout(function () {
      page.call('run.record').then(function (answer) {
        if ('refusal' in answer || answer.value === null) return;
        const name = answer.value.name + '.json';
        if (reportSource === null || reportSource.name !== name) droppedSets = [];
        reportSource = {record: answer.value.text, name};
        showReport();
      });
    }, 0);
  }
  page.onReduced(reduced);
  if (page.reductions > 0) reduced();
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
      droppedSets = [];
      showReport();
      event.target.value = '';
    });
  });

  function baseName() {
    return reportSource.name.replace(/\.json$/, '');
  }
  document.getElementById('download-report').addEventListener('click', function () {
    if (shownReport !== null) {
      page.download(new Blob([shownReport.page.document], {type: 'application/json'}),
               baseName() + '.report.json');
    }
  });
  document.getElementById('download-csv').addEventListener('click', function () {
    if (shownReport !== null) {
      page.download(new Blob([shownReport.page.csv], {type: 'text/csv'}), baseName() + '.csv');
    }
  });
  document.getElementById('download-plot-svg').addEventListener('click', function () {
    if (shownReport !== null) {
      page.download(new Blob([plotSvg(shownReport)], {type: 'image/svg+xml'}), baseName() + '.plot.svg');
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
        if (blob !== null) page.download(blob, name);
      }, 'image/png');
    };
    picture.src = url;
  });

  // The Couder mask of the reported test's zones, at true size for the paper of the
  // browser's country (Letter in the United States and Canada, A4 elsewhere): {sheet: the
  // whole sheet as one SVG, pages: the SVG of each page it prints on, tiles where the sheet
  // is larger than the paper}.
  const PAPERS = {A4: [210, 297], Letter: [215.9, 279.4]};  // short side, long side in mm
  function browserPaper() {
    return /-(US|CA)$/i.test(navigator.language || '') ? 'Letter' : 'A4';
  }
  function maskDocument() {
    if (reportSource === null) return Promise.resolve(null);
    return page.call('report.mask', {record: reportSource.record, origin: reportSource.name,
                                     options: reportOptions(), paper: browserPaper()})
        .then(function (answer) {
          if ('refusal' in answer) {
            reportProblem.textContent = answer.refusal.message;
            return null;
          }
          return answer.value;
        });
  }
  page.maskSvg = function () {
    return maskDocument().then((mask) => (mask === null ? null : mask.sheet));
  };
  page.maskPages = function () {
    return maskDocument().then((mask) => (mask === null ? null : mask.pages));
  };
  document.getElementById('download-mask').addEventListener('click', function () {
    page.maskSvg().then(function (svg) {
      if (svg !== null) page.download(new Blob([svg], {type: 'image/svg+xml'}), baseName() + '.mask.svg');
    });
  });
  // Printed from a page of its own, each page of the mask a printed page of the paper, turned
  // as the mask needs (a tile is the paper's size already; a sheet that fits goes on one
  // paper, landscape when it is wider than the paper's short side), so that the browser
  // prints it at true size rather than scaled to its default paper. The
  // page is opened at the click (a browser opens one only then) and written when the mask
  // comes.
  document.getElementById('print-mask').addEventListener('click', function () {
    if (reportSource === null) return;
    const sheet = window.open('', '_blank');
    if (sheet === null) return;
    page.maskPages().then(function (pages) {
      if (pages === null) {
        sheet.close();
        return;
      }
      printMask(sheet, pages);
    });
  });
  function printedPaper(pages) {
    const size = pages[0].match(/ width="([\d.]+)mm" height="([\d.]+)mm"/);
    if (pages.length > 1) return [size[1], size[2]];
    const [shortSide, longSide] = PAPERS[browserPaper()];
    return Number(size[1]) > shortSide ? [longSide, shortSide] : [shortSide, longSide];
  }
  function printMask(sheet, pages) {
    const [width, height] = printedPaper(pages);
    sheet.document.write('<!DOCTYPE html><title>cuchilla</title><style>@page { margin: 0;' +
                         ` size: ${width}mm ${height}mm; }` +
                         'html, body { margin: 0; } svg { display: block; }' +
                         'svg + svg { break-before: page; }</style>' +
                         pages.map((svg) => svg.replace(/^<\?xml[^>]*>\s*/, '')).join(''));
    sheet.document.close();
    sheet.focus();
    sheet.print();
  }
})();
