#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when ESLint (tests/web's, flat config tests/web/eslint.config.mjs) finds a fault in
# the page's JavaScript (src/page/, src/platform/web/) or in the web tests; lists them.
# Installs tests/web's packages first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d tests/web/node_modules ] || npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
mapfile -t files < <(git ls-files 'src/page/*.js' 'src/platform/web/*.js' 'tests/web/*.mjs' 'tests/web/unit/*.mjs')
tests/web/node_modules/.bin/eslint --config tests/web/eslint.config.mjs --max-warnings 0 "${files[@]}"
