// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a page's script, or the page itself, without its comments (the licence's SPDX
// line kept), for the page's download: node strip-comments.js IN OUT. A line a comment
// leaves blank goes with it, unless it lies inside a template (whose text it is).
// The comments are found by the JavaScript parser (acorn, Emscripten's own dependency), so
// that a "//" inside a string, a template or a regular expression stays as it is.
/* global require, process */
'use strict';
const fs = require('fs');
const acorn = require('acorn');

// A script without its comments.
function stripScript(source) {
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
  return out;
}

// A page without its comments: the HTML's (the licence's SPDX line kept), its styles' and
// its inline scripts'.
function stripPage(source) {
  return source
      .replace(/<!--([^]*?)-->\n?/g,
               (all, text) => (/SPDX-License-Identifier/.test(text) ? all : ''))
      .replace(/(<style>)([^]*?)(<\/style>)/g,
               (all, open, css, close) => open + css.replace(/[ \t]*\/\*[^]*?\*\/\n?/g, '') + close)
      .replace(/(<script>)([^]*?)(<\/script>)/g,
               (all, open, script, close) => open + stripScript(script) + close);
}

const [input, output] = process.argv.slice(2);
const source = fs.readFileSync(input, 'utf8');
fs.writeFileSync(output, input.endsWith('.html') ? stripPage(source) : stripScript(source));
