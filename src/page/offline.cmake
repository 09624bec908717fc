# SPDX-License-Identifier: GPL-3.0-or-later
# Run by the build (cmake -P) once the page's files are in WEB_DIR: writes the service
# worker WEB_DIR/sw.js from TEMPLATE with the list of files to keep (FILES, names in
# WEB_DIR separated by "|") and their version (a
# digest of them all), then precompresses every file that compresses (not the PNGs) as
# FILE.br (brotli, best) and FILE.gz (gzip -9), for scripts/serve-web.sh.
#   cmake -DWEB_DIR=... -DFILES='a|b' -DTEMPLATE=.../sw.js.in -DBROTLI=... -DGZIP=... -P offline.cmake
string(REPLACE "|" ";" files "${FILES}")
list(SORT files)
set(digests "")
set(names "")
foreach(name ${files})
  file(SHA256 ${WEB_DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND names "\"${name}\"")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 VERSION)
list(JOIN names ",\n  " joined)
set(FILES "[\n  ${joined}\n]")
configure_file(${TEMPLATE} ${WEB_DIR}/sw.js @ONLY)

list(APPEND files sw.js)
foreach(name ${files})
  if(name MATCHES "\\.(png|jpg)$")
    continue()
  endif()
  set(path ${WEB_DIR}/${name})
  execute_process(COMMAND ${BROTLI} --force --keep --best ${path} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${GZIP} --force --keep --best --no-name ${path} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
