#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every e2e key script run headless with a journal leaves a test record that validates
against docs/test-record.schema.json, with one number per zone in each list; so does every
record kept among the tests' files, and a record of version 1 (lambdaFraction for
lambda_fraction), while a mixture of the two versions is refused.

Usage: validate-records.py PROGRAM SOURCE_DIR WORKDIR
The program's home and data folder are inside WORKDIR.
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys

import jsonschema

program, source, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
schema = json.loads((source / "docs" / "test-record.schema.json").read_text(encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)

shutil.rmtree(work, ignore_errors=True)
work.mkdir(parents=True)
env = dict(os.environ, HOME=str(work / "home"), XDG_DATA_HOME=str(work / "home" / "data"))

scripts = sorted(
    p for folder in ("examples", "tests/e2e", "tests/golden") for p in (source / folder).glob("*.keys")
)
faults = []
records = 0
for script in scripts:
    name = f"{script.parent.name}-{script.stem}"
    journal = work / f"{name}.keys"
    run = subprocess.run(
        [program, "--headless", "--keys", str(script), "--out", str(work / name), "--journal", str(journal)],
        env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    if run.returncode not in (0, 3) or run.stderr:
        faults.append(f"{script}: status {run.returncode}, stderr {run.stderr!r}")
        continue
    record_path = pathlib.Path(str(journal) + ".json")
    if not record_path.exists():
        faults.append(f"{script}: no record {record_path}")
        continue
    record = json.loads(record_path.read_text(encoding="utf-8"))
    for error in validator.iter_errors(record):
        faults.append(f"{record_path}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
    if not record["entries"]:
        faults.append(f"{record_path}: no entry, though the script reduces")
    for number, entry in enumerate(record["entries"]):
        n = entry["inputs"]["zone_count"]
        lengths = (len(entry["inputs"]["outer_radii"]), len(entry["inputs"]["readings"]),
                   len(entry["results"]["zones"]))
        if lengths != (n, n, n):
            faults.append(f"{record_path}: entry {number}: {lengths} values for {n} zones")
    if records == 0:
        # The schema refuses what it must: an entry without its readings, a wrong format.
        broken = json.loads(json.dumps(record))
        del broken["entries"][0]["inputs"]["readings"]
        broken["format"] = "other"
        if len(list(validator.iter_errors(broken))) != 2:
            faults.append("the schema does not refuse a record without readings and of another format")
        # Version 1 named lambda_fraction lambdaFraction: each version with its own name alone.
        if record["version"] != 2:
            faults.append(f"{record_path}: version {record['version']}, not 2")
        old = json.loads(json.dumps(record))
        old["version"] = 1
        for entry in old["entries"]:
            entry["results"]["lambdaFraction"] = entry["results"].pop("lambda_fraction")
        for version, mixed in ((1, record), (2, old)):
            if not list(validator.iter_errors(dict(mixed, version=version))):
                faults.append(f"the schema takes a record of version {version} with the other's names")
        if list(validator.iter_errors(old)):
            faults.append("the schema refuses a record of version 1")
    records += 1
    print(f"validate-records: {record_path.name}: {len(record['entries'])} entries valid")

# Records kept as files among the tests (fixtures) are records the program could write.
kept = 0
for path in sorted((source / "tests").rglob("*.json")):
    if "node_modules" in path.parts:
        continue
    data = json.loads(path.read_text(encoding="utf-8"))
    if not isinstance(data, dict) or data.get("format") != "cuchilla-test-record":
        continue
    kept += 1
    for error in validator.iter_errors(data):
        faults.append(f"{path}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
print(f"validate-records: {kept} records among the tests' files checked")

for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
if records == 0:
    sys.exit("validate-records: no e2e key script found")
print(f"validate-records: {records} records validate against the schema")
