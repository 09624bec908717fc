# SPDX-License-Identifier: GPL-3.0-or-later
# Script mode: gunzip FONT into WORK and write OUT, a C++ source defining
# cuchilla::kFontData / kFontSize with the raw PSF bytes.
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -dc ${FONT} OUTPUT_FILE ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip could not read ${FONT}")
endif()
file(READ ${WORK} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${FONT}; do not edit.\n#include <cstddef>\n#include <cstdint>\nnamespace cuchilla {\nextern const std::uint8_t kFontData[];\nextern const std::size_t kFontSize;\nconst std::uint8_t kFontData[] = {\n${bytes}\n};\nconst std::size_t kFontSize = ${size};\n}  // namespace cuchilla\n")
