// SPDX-License-Identifier: GPL-3.0-or-later
// ESLint's check of the page's JavaScript and of these tests (scripts/check.sh runs it):
// the recommended rules, with the globals each kind of script has.
//
//   npx --prefix tests/web eslint --config tests/web/eslint.config.mjs
import js from '@eslint/js';
import globals from 'globals';

// What Emscripten's glue gives the scripts bundled in front of it (boundary.js, device.js,
// page.js) and those that call the program once it has run.
const GLUE = {Module: 'writable', HEAPU8: 'readonly', UTF8ToString: 'readonly',
              allocateUTF8: 'readonly'};

export default [
  {
    files: ['src/page/*.js', 'src/platform/web/*.js', 'tests/web/*.mjs', 'tests/web/unit/*.mjs'],
  },
  js.configs.recommended,
  {
    rules: {
      // An argument named for what it is, though unused, documents a callback's shape.
      'no-unused-vars': ['error', {args: 'none', caughtErrors: 'none'}],
      'no-var': 'error',
      'prefer-const': 'error',
      eqeqeq: ['error', 'always'],
    },
  },
  {
    files: ['src/page/*.js', 'src/platform/web/*.js'],
    languageOptions: {ecmaVersion: 2022, sourceType: 'script',
                      globals: {...globals.browser, ...GLUE}},
  },
  {
    files: ['src/page/work.js'],
    // CuchillaMap: the map module's factory (cuchilla-map.js), loaded there on demand.
    languageOptions: {globals: {...globals.worker, ...GLUE, CuchillaMap: 'readonly'}},
  },
  {
    files: ['tests/web/*.mjs', 'tests/web/unit/*.mjs'],
    languageOptions: {ecmaVersion: 2022, sourceType: 'module',
                      globals: {...globals.node, ...globals.browser, ...GLUE}},
  },
];
