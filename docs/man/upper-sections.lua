-- SPDX-License-Identifier: GPL-3.0-or-later
-- Man pages name their sections in capitals: level-1 headings are upper-cased, so that
-- a document written for reading on its own (docs/key-scripts.md) can be a section.
function Header(header)
  if header.level ~= 1 then return nil end
  return pandoc.walk_block(header, {
    Str = function(s) return pandoc.Str(pandoc.text.upper(s.text)) end
  })
end
