-- SPDX-License-Identifier: GPL-3.0-or-later
-- The guide in the web page: its links to the guide in the other language, and to the
-- pictures' guide (photos.md), point at those pages' HTML (guide.en.md becomes
-- guide.en.html).
function Link(link)
  link.target = link.target:gsub('^(guide[%w%.]*)%.md$', '%1.html'):gsub('^photos%.md$', 'photos.html')
  return link
end
