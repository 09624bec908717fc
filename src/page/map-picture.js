// SPDX-License-Identifier: GPL-3.0-or-later
// The map module's "map.picture" (bundled in front of its glue; in the page's worker): a
// decoded picture of a map's series (an ImageBitmap, handed over by the page) read here in
// strips of rows and handed to map.add a strip at a time, the bitmap closed once read.
// Each strip is copied into one buffer kept from picture to picture (VideoFrame.copyTo,
// where the browser has it and the picture is opaque: the same bytes as a canvas's), so
// that reading 26 pictures of 12 megapixels leaves no strips behind for the collector,
// which lags far behind them; elsewhere a canvas's strips, as the page read them before.
(function () {
  'use strict';
  const STRIP_ROWS = 256;
  let buffer = new Uint8Array(0);  // the strips' buffer, kept while pictures are as wide

  // The frame to copy the bitmap's strips from, or null (no VideoFrame, or a picture with
  // an alpha channel, which a canvas gives premultiplied).
  function frameOf(bitmap) {
    if (typeof VideoFrame !== 'function') return null;
    const frame = new VideoFrame(bitmap, {timestamp: 0});
    if (frame.format === 'RGBX' || frame.format === 'BGRX') return frame;
    frame.close();
    return null;
  }

  Module.addPicture = async function (bitmap, args) {
    const width = bitmap.width, height = bitmap.height, strip = Math.min(STRIP_ROWS, height);
    let frame = null, canvas = null, context = null;
    let answer = null;
    try {
      frame = frameOf(bitmap);
      if (frame) {
        if (buffer.length !== width * strip * 4) buffer = new Uint8Array(width * strip * 4);
      } else {
        canvas = new OffscreenCanvas(width, strip);
        context = canvas.getContext('2d', {willReadFrequently: true});
      }
      for (let row = 0; row < height && !(answer && 'refusal' in answer); row += STRIP_ROWS) {
        const rows = Math.min(STRIP_ROWS, height - row);
        let bytes;
        if (frame) {
          bytes = buffer.subarray(0, width * rows * 4);
          await frame.copyTo(bytes, {rect: {x: 0, y: row, width: width, height: rows}});
        } else {
          context.clearRect(0, 0, width, rows);
          context.drawImage(bitmap, 0, row, width, rows, 0, 0, width, rows);
          bytes = context.getImageData(0, 0, width, rows).data;
        }
        answer = Module.boundary.answerHere('map.add', {width: width, height: height, row: row,
                                                        position: args.position, knife: args.knife,
                                                        rotation: args.rotation, reference: args.reference,
                                                        tone: args.tone},
                                            bytes);
      }
    } finally {
      if (frame) frame.close();
      if (canvas) canvas.width = canvas.height = 0;
      bitmap.close();
    }
    return answer;
  };
})();
