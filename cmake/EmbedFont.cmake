# SPDX-License-Identifier: GPL-3.0-or-later
# Embeds the 8 x 16 Latin console font (PSF, from Debian's console-setup-linux)
# into the binary as a byte array, so the program needs no font file at run time.
set(CUCHILLA_FONT_FILE "/usr/share/consolefonts/Lat15-VGA16.psf.gz"
    CACHE FILEPATH "PSF console font (8 x 16, gzip-compressed) to embed")

function(cuchilla_embed_font out_cpp)
  if(NOT EXISTS "${CUCHILLA_FONT_FILE}")
    message(FATAL_ERROR "Console font ${CUCHILLA_FONT_FILE} not found: install console-setup-linux (scripts/install-deps.sh)")
  endif()
  add_custom_command(
    OUTPUT "${out_cpp}"
    COMMAND ${CMAKE_COMMAND} -DFONT=${CUCHILLA_FONT_FILE} -DOUT=${out_cpp}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/font.psf
            -P ${PROJECT_SOURCE_DIR}/cmake/WriteFontSource.cmake
    DEPENDS "${CUCHILLA_FONT_FILE}" ${PROJECT_SOURCE_DIR}/cmake/WriteFontSource.cmake
    COMMENT "Embedding console font")
endfunction()
