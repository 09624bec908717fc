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
  let shownReport = null;   // {page: what cuchilla_report gave, doc: the document parsed}

  const REPORT_WORDS = {
    es: {chord: 'Respecto de la cuerda (1/n de las pantallas)', parabola: 'Respecto de la mejor parábola',
         rms: 'RMS', strehl: 'Strehl', conic: 'Cónica que mejor ajusta', surface: 'superficie',
         wavefront: 'frente de onda', none: 'no se puede saber', zone: 'Zona', set: 'Serie',
         pv: 'P-V sup. (λ)', rmsSet: 'RMS sup. (λ)',
         title: 'Máscara de Couder: D = %s %s, F = %s %s (f/%.2f), %zu zonas',
         instructions: 'Imprimir a tamaño real (100 %, sin ajustar a la página), comprobar la regla y recortar las aberturas grises.',
         zones: 'Zonas',
         ruler: '100 mm: mídala; si no mide 100 mm, la máscara no está a tamaño real',
         page: 'fila %d, columna %d, página %d/%d',
         assembly: '%d filas de %d páginas: recorte una página por sus marcas de esquina y póngala sobre la siguiente de modo que las cruces coincidan',
         // The plot's texts, as cuchilla-report's Spanish catalog has them.
         plot: {title: '%s: superficie respecto a la mejor parábola',
                figures: 'frente de onda P-V %.3f ondas (1/%.1f), RMS %.3f ondas (1/%.1f), Strehl %.3f',
                details_one: 'cuerda 1/%.1f   cónica ajustada %s   %zu serie   %g nm',
                details_many: 'cuerda 1/%.1f   cónica ajustada %s   %zu series   %g nm',
                readings: 'las lecturas', averaged: 'las lecturas promediadas',
                each_set: 'cada serie por separado', radius: 'radio (%s)',
                nm_axis: 'error de superficie (nm)', waves_axis: 'error de superficie (ondas de %g nm)'}},
    en: {chord: 'About the chord (the screens\' 1/n)', parabola: 'About the best parabola',
         rms: 'RMS', strehl: 'Strehl', conic: 'Best-fit conic', surface: 'surface',
         wavefront: 'wavefront', none: 'cannot be told', zone: 'Zone', set: 'Set',
         pv: 'surface P-V (λ)', rmsSet: 'surface RMS (λ)',
         title: 'Couder mask: D = %s %s, F = %s %s (f/%.2f), %zu zones',
         instructions: 'Print at actual size (100 %, no fitting to the page), check the ruler, then cut out the grey openings.',
         zones: 'Zones',
         ruler: '100 mm: measure it; if it is not 100 mm, the mask is not at true size',
         page: 'row %d, column %d, page %d/%d',
         assembly: '%d rows of %d pages: trim one page at its corner marks and lay it over the next so that the crosses meet',
         plot: {}},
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

  function reportOptions() {
    const value = (id) => document.getElementById(id).value;
    return {source: value('option-source'), inner_edge: Number(value('option-inner-edge')) || 0,
            wavelength_nm: Number(value('option-wavelength')) || 560,
            zone_radius: value('option-zone-radius'), average: value('option-average'),
            plot_texts: REPORT_WORDS.plot};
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

  // The plot, drawn by the program from the same layout as `cuchilla-report --plot`.
  function plotSvg(report) {
    return report.page.plot_svg;
  }

  function showReport() {
    if (reportSource === null) return;
    reportPanel.hidden = false;
    reportName.textContent = reportSource.name;
    const answer = page.callProgram('cuchilla_report',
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

  // The run's record has a new entry (WebDevice: after every reduction, or before this
  // script was loaded). The report is made once the program waits again.
  function reduced() {
    setTimeout(function () {
      const record = Module['_cuchilla_record']();
      if (record === 0) return;
      reportSource = {record: page.programText(record),
                      name: page.programText(Module['_cuchilla_journal_name']()) + '.json'};
      showReport();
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
  function maskDocument() {
    if (reportSource === null) return null;
    const paper = /-(US|CA)$/i.test(navigator.language || '') ? 'Letter' : 'A4';
    const W = REPORT_WORDS;
    const texts = {title: W.title, instructions: W.instructions, zones: W.zones, ruler: W.ruler,
                   page: W.page, assembly: W.assembly};
    const answer = page.callProgram('cuchilla_mask_svg', [reportSource.record, reportSource.name,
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
    if (svg !== null) page.download(new Blob([svg], {type: 'image/svg+xml'}), baseName() + '.mask.svg');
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
})();
