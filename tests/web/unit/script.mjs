// SPDX-License-Identifier: GPL-3.0-or-later
// Loads one of the page's scripts, as the build bundles it, into a context of its own with
// the globals given (a Module, the glue's functions), for the unit tests of its logic.
import {readFileSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

// The context after `file` (from the project's root) has run in it.
export function loadScript(file, globals = {}) {
  const context = vm.createContext({Module: {}, ...globals});
  vm.runInContext(readFileSync(join(root, file), 'utf8'), context, {filename: file});
  return context;
}
