#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpora of the fuzz targets, fuzz/corpus/<target>/, from the strings
and numbers the program uses: its draw strings, its number patterns, the numbers of its
screens and examples, and its key scripts. Run it again after one of those changes."""
import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent
root = here.parent


def write(target, name, data):
    folder = here / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def f32(value):
    return struct.pack("<f", value)


# Typed lines: the values of the examples, the bounds of the entries, the number syntax.
lines = [
    "", "200", "1000", "3", "-1", "40", "70", "100", "0", "1.2", "2.6", "49.9", "50",
    "1000.5", "20000", "199", "20001", "2.5", "11", "-3", "-0.25", "52.5", "-10", "4",
    "1e38", "-3e38", "1e-38", "1e-45", "1e39", "3.4028235e38", "3.4028236e38", "7e-46",
    "  12  ", ".5", "5.", "-.5", "+7", "1d5", "1D-3", "1E+07", "1.5E-08", " .05",
    "1785.714", "1,2", "--1", "1e", "1 2", "abc", ".", "+", "\t1", "0e99999999",
    "1" * 255, "9" * 40 + "e-40", "." + "0" * 50 + "1e50",
]
for i, line in enumerate(lines):
    write("number_line", f"line-{i:02d}", line)

# Values through the program's patterns (selectors 0..6) and through patterns of its kind.
values = [
    0.0, -0.0, 1.0, 2.0, 3.0, 10.0, 200.0, 1000.0, 2000.0, 1785.714, 44.0, 76.5, 0.635,
    -0.294, -0.0004, -0.0006, 0.0006, 0.0005, 99.9995, 999.9995, 1000.0, -100.0, 6.66,
    3.4, 1.7, 0.1, 0.125, 2.5, 1e7, 1.5e-8, 1e-7, 9999999.5, 1e38, -3e38, 1e-38, 1e-45,
    3.4028234663852886e38, float("inf"), float("-inf"), float("nan"),
]
patterns = ["Diámetro ...... #####", ".##", "##.", "###.###", "x", "#", "-##.##-", "%##",
            "## ## ##", "." * 3 + "#" * 3 + "." * 3]
for i, v in enumerate(values):
    write("number_format", f"value-{i:02d}", f32(v) + bytes([i % 7]))
for i, p in enumerate(patterns):
    write("number_format", f"pattern-{i:02d}", f32(values[i * 3 % len(values)]) + bytes([7]) + p.encode())

# Draw strings of the program, under its two windows and none, from the pens it uses.
glyph = "c14 r1 d1 l2 bd1 br2 r1 d3 l1 g3 d1 br6 r1 u1 l1 u2 g1 u3 h2 d1"
strings = [
    "B  m100,10 c 10 nr 430 d 170 r430 u170  ",
    "B m100,275 c10 Nr430 d170 r430 u170",
    "B m16,16 c10 Nr475 d320 r475 u320",
    "c14 BM 35,178  E2 L4 F2 U18 G2 R4 H1",
    "BM 35,114" + glyph, "BM 50,162" + glyph, "BM 190,434" + glyph,
    "BM 285,434" + glyph, "BM 533,434" + glyph,
    "M+10,-10", "r32767", "c16", "m1", "x", "",
]
headers = [
    bytes([0]) + f32(0) * 4 + f32(320) + f32(240),
    bytes([3 | 4]) + f32(0) * 4 + f32(320) + f32(200),
    bytes([3]) + f32(0) * 4 + f32(0) + f32(80),
    bytes([1 | 8]) + f32(0) + f32(-50) + f32(640) + f32(430) + f32(469) + f32(200),
    bytes([2]) + f32(0) + f32(-24) + f32(255) + f32(175) + f32(255) + f32(80),
    bytes([2]) + f32(-3e38) + f32(-3e38) + f32(3e38) + f32(3e38) + f32(1e38) + f32(0),
]
for i, s in enumerate(strings):
    write("draw_string", f"string-{i:02d}", headers[i % len(headers)] + s.encode())

# Key scripts: the program's examples and the notation's corners.
for path in [root / "examples" / "worked-example.keys", *sorted((root / "tests" / "e2e").glob("*.keys"))]:
    write("key_script", path.name, path.read_bytes())
scripts = [
    "{F1}{Up}{Esc}{Tab}{Space}{Backspace}{Enter}{F12}{PgDn}{Ins}{Del}{Home}{End}",
    "1\n{ahead}x{/ahead}2{ahead}{/ahead}{snap menu}5",
    "{lbrace}}{snap a.b-c_1}", "{ahead}x{/ahead}", "{Foo}", "{snap tones}", "{snap .x}",
    "a{ahead}b{ahead}", "{unclosed", "\r\n\r\n", "Diámetro ñ Å «»",
    # The longest snap name a file name holds, and one byte more.
    "{snap " + "n" * 251 + "}x", "x{snap " + "n" * 252 + "}",
]
for i, s in enumerate(scripts):
    write("key_script", f"script-{i:02d}", s)
write("key_script", "script-bad-utf8", b"1\xff\xfe\n{snap \xc3}")
# A journal cut in a key name, with the numbered keys only a journal writes.
write("key_script", "journal-cut", "\n200\n{ahead}z{/ahead}1x{scan 55}{char 1}{char 10}2x\n{Backsp")

# The whole program: the key scripts again, in the target's one byte per key, and sessions
# that reach the fatal reports and the edges of the entries.
names = {"{Enter}": b"\n", "{Esc}": b"\x1b", "{Backspace}": b"\x08", "{Tab}": b"\t",
         "{Space}": b" ", "{lbrace}": b"{", "{F1}": b"\x02", "{Up}": b"\x03", "{ahead}": b"\x01"}


def keys(text):
    import re
    out = b""
    for part in re.split(r"(\{[^}]*\})", text):
        if part.startswith("{"):
            out += names.get(part, b"")  # snaps and the end of {ahead} are no keys
        else:
            out += part.encode("latin-1", "replace")
    return out


for path in [root / "examples" / "worked-example.keys", *sorted((root / "tests" / "e2e").glob("*.keys"))]:
    write("program", path.stem, keys(path.read_text()))
sessions = [
    "\n200\n1000\n3\n-1\n\n\n\n3e38\n-3e38\n3e38\n\nx",
    "\n200\n1000\n3\n-1\n.001\n.002\n.003\n0\n0\n0\n1e-38\nx",
    "\n200\n1000\n2\n0\n1e8\n1e-30\n0\n0\n\n2x",
    "\n1e39\n49.9\n1000.5\n200\n199\n20001\n1000\n11\n-1\n\n\n\n\n\n\n\n\n\n\n"
    "\n\n\n\n\n\n\n\n\n\n4\x01x9\x021x2x\n3\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n1e38\n5",
    "\n50\n5000\n0\n1,2\n--1\n\x08\x08-1\n0.5\n100\n0\n0\n-1\n2x0\n5",
]
for i, s in enumerate(sessions):
    write("program", f"session-{i:02d}", s.encode("latin-1"))

# cuchilla-report's TOML input: the examples, the test fixtures, and the edges of each key.
for path in [*sorted((root / "examples").rglob("*.toml")), *sorted((root / "tests" / "report" / "fixtures").glob("*.toml"))]:
    write("report_toml", path.stem, path.read_text())
tail = "[[readings]]\nvalues = [0, 1, 2]\n"
tomls = [
    "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 100]\n" + tail,
    "diameter = 200\nfocal_length = 1000\nedges = [40, 30, 100]\n" + tail,
    "diameter = 200\nradius_of_curvature = 2000\nedges = [40, 70, 101]\n" + tail,
    "diameter = 200\nradius_of_curvature = 0\nedges = [40, 70, 100]\n" + tail,
    "units = \"in\"\nsource = \"fixed\"\ninner_edge = 0.5\ndiameter = 8\nradius_of_curvature = 64\n"
    "edges = [1, 2, 3, 4]\nwavelength_nm = 632.8\n[[readings]]\nname = \"a\"\nvalues = [0, 0.01, 0.02, 0.04]\n"
    "[[readings]]\nname = \"b\"\nvalues = [0, 0.011, 0.019, 0.041]\n",
    "diameter = 1e300\nradius_of_curvature = 1e-300\nedges = [1e-300, 1e299]\n[[readings]]\nvalues = [1e300, -1e300]\n",
    "diameter = 200\nradius_of_curvature = 2000\nconic = 1e308\nedges = [40, 100]\n[[readings]]\nvalues = [0, 1]\n",
    "diameter = 200\nradius_of_curvature = 2000\nedges = [" + ", ".join(str(1.5 * i) for i in range(1, 65)) + "]\n"
    "[[readings]]\nvalues = [" + ", ".join("0" for _ in range(64)) + "]\n",
    "diameter = 200\nradius_of_curvature = 2000\nedge = [40, 70, 100]\n" + tail,
    "diameter = \"200\"\n",
    "diameter = 200\nreadings = 3\n",
    "[[readings]]\nname = 1\nvalues = [\"x\"]\n",
    "diameter = 200\nradius_of_curvature = = 2000\n",
    "diameter = inf\nradius_of_curvature = nan\n",
    "diameter = 0x10\nradius_of_curvature = 2_000\nedges = [1, 2, 8]\n" + tail,
]
for i, s in enumerate(tomls):
    write("report_toml", f"toml-{i:02d}", s)

# cuchilla-report's JSON test record: the fixture, a record as the program writes it, and
# the edges of each field.
for path in sorted((root / "tests" / "report" / "fixtures").glob("*.json")):
    write("report_record", path.stem, path.read_text())
entry = ('{"inputs": {"diameter": 200.0, "focal_length": 1000.0, "radius_of_curvature": 2000.0, '
         '"zone_count": 3, "conic": -1.0, "outer_radii": [40.0, 70.0, 100.0], '
         '"readings": [0.0, 1.2, 2.6], "y_magnification": 1.0}, "results": {"one_over_n": 3.4}}')
head = '{"format": "cuchilla-test-record", "version": 1, "entries": ['
records = [
    head + entry + "]}",
    head + entry + ", " + entry.replace("200.0", "150.0") + "]}",
    head + "]}",
    '{"format": "cuchilla-test-record", "version": 2, "entries": [' + entry + "]}",
    head + entry.replace('"zone_count": 3', '"zone_count": 4') + "]}",
    head + entry.replace('"radius_of_curvature": 2000.0, ', "") + "]}",
    head + entry.replace("[0.0, 1.2, 2.6]", "[0.0, 1.2]") + "]}",
    head + entry.replace("1.2", "1e308") + "]}",
    head + entry.replace("40.0", "-40.0") + "]}",
    head + entry.replace("1000.0", '"1000"') + "]}",
    head + '{"inputs": []}]}',
    "[1, 2, 3]",
    '\ufeff' + head + entry + "]}",
    head + entry + "]",
]
for i, s in enumerate(records):
    write("report_record", f"record-{i:02d}", s)
