// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a page's script without its comments (the licence's SPDX line kept), for the
// page's download: node strip-comments.js IN OUT. A line a comment leaves blank goes with
// it, unless it lies inside a template (whose text it is).
// The comments are found by the JavaScript parser (acorn, Emscripten's own dependency), so
// that a "//" inside a string, a template or a regular expression stays as it is.
/* global require, process */
'use strict';
const fs = require('fs');
const acorn = require('acorn');

const [input, output] = process.argv.slice(2);
const source = fs.readFileSync(input, 'utf8');
const comments = [];
const templates = [];  // [start, end) of each template's text
acorn.parse(source, {ecmaVersion: 'latest', sourceType: 'script', allowHashBang: true,
                     onComment: (block, text, start, end) => comments.push({text, start, end}),
                     onToken: (token) => {
                       if (token.type.label === 'template') templates.push([token.start, token.end]);
                     }});
const inTemplate = (at) => templates.some(([start, end]) => at >= start && at < end);
let out = '';
let at = 0;
for (const comment of comments) {
  if (/^\s*SPDX-License-Identifier:/.test(comment.text)) continue;
  let start = comment.start;
  let end = comment.end;
  // A comment alone on its line takes the line with it: its indentation before, its line
  // end after.
  const lineStart = source.lastIndexOf('\n', start - 1) + 1;
  if (/^[ \t]*$/.test(source.slice(lineStart, start)) && source[end] === '\n' &&
      !inTemplate(lineStart)) {
    start = lineStart;
    end += 1;
  }
  out += source.slice(at, start);
  at = end;
}
out += source.slice(at);
fs.writeFileSync(output, out);
