#!/usr/bin/env python3
"""Validates book files against the schemas `folio schema` writes.

usage: validate_books.py FOLIO BOOK... [--broken DIR]

Every JSON file of each BOOK must be valid. Each file NAME.KIND.json in the --broken folder
(KIND: book, scene, template, settings, catalog) must be refused, with an error at the JSON path
its first line's "$comment" names ("refused at objects/0/components/0/text").
"""
import json
import pathlib
import subprocess
import sys
import tempfile

import jsonschema

KINDS = {"scenes": "scene", "templates": "template", "settings": "settings"}


def schemas(folio, folder):
    subprocess.run([folio, "schema", "--out", folder], check=True)
    out = {}
    for kind in ("book", "scene", "template", "settings", "catalog"):
        schema = json.loads((pathlib.Path(folder) / f"{kind}.schema.json").read_text())
        jsonschema.Draft202012Validator.check_schema(schema)
        out[kind] = jsonschema.Draft202012Validator(schema)
    return out


def book_files(book):
    yield book / "book.json", "book"
    for sub, kind in KINDS.items():
        for f in sorted(book.glob(f"{sub}/**/*.json")):
            yield f, kind
    for f in sorted(book.glob("content-src/*/scenes/**/*.json")):
        yield f, "scene"
    for f in sorted(book.glob("content-src/*/templates/**/*.json")):
        yield f, "template"


def main(argv):
    folio, rest = argv[1], argv[2:]
    broken = None
    if "--broken" in rest:
        at = rest.index("--broken")
        broken = pathlib.Path(rest[at + 1])
        rest = rest[:at] + rest[at + 2:]
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        validators = schemas(folio, folder)
        for book in map(pathlib.Path, rest):
            for f, kind in book_files(book):
                for e in validators[kind].iter_errors(json.loads(f.read_text())):
                    faults.append(f"{f}: {'/'.join(map(str, e.absolute_path))}: {e.message[:200]}")
        for f in sorted(broken.glob("*.json")) if broken else []:
            kind = f.name.split(".")[-2]
            doc = json.loads(f.read_text())
            want = doc.pop("$comment").removeprefix("refused at ")
            paths = ["/".join(map(str, e.absolute_path)) for e in validators[kind].iter_errors(doc)]
            if want not in paths:
                faults.append(f"{f}: not refused at {want}; refused at {paths}")
    for line in faults:
        print(line)
    print(f"{len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
