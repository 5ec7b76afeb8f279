#!/usr/bin/env python3
"""Writes the table of libraries and what each one depends on into docs/architecture.md, from the
layer list the build writes (build/layers.txt, one line "name: dep dep ..." a library, bottom of
the stack first, as the libraries' CMakeLists.txt declare them):

    tools/docs/layer_table.py [--check] [LAYERS] [DOC]

The table stands between the lines "<!-- layer table: begin -->" and "<!-- layer table: end -->"
and is rewritten whole; the rest of the file is left as it is. With --check nothing is written:
the tool exits 1 and names the command that mends the file when the table differs from the
list. LAYERS defaults to build/layers.txt and DOC to docs/architecture.md (from the working
folder). Exits 2 when either file cannot be read, the list holds a line it cannot read, or the
markers are missing."""
import sys
from pathlib import Path

BEGIN = "<!-- layer table: begin -->"
END = "<!-- layer table: end -->"
FIX = "tools/docs/layer_table.py build/layers.txt docs/architecture.md"


def library_name(name):
    """platform_codec is the library of src/platform/codec/."""
    return "platform/" + name[len("platform_"):] if name.startswith("platform_") else name


def read_layers(path):
    rows = []
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip():
            continue
        name, colon, deps = line.partition(":")
        if not colon or not name.strip() or " " in name.strip():
            raise ValueError(f"{path}:{number}: not a line \"name: dep dep ...\": {line!r}")
        rows.append((name.strip(), deps.split()))
    return rows


def table(rows):
    lines = ["| library | depends on |", "|---|---|"]
    for name, deps in rows:
        listed = ", ".join(library_name(dep) for dep in deps) or "—"
        lines.append(f"| {library_name(name)} | {listed} |")
    return "\n".join(lines)


def with_table(doc_text, doc_path, rows):
    begin = doc_text.find(BEGIN)
    end = doc_text.find(END)
    if begin < 0 or end < begin:
        raise ValueError(f"{doc_path}: no \"{BEGIN}\" line followed by \"{END}\"")
    head = doc_text[:begin + len(BEGIN)]
    return head + "\n" + table(rows) + "\n" + doc_text[end:]


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if len(args) > 2:
        print(__doc__, file=sys.stderr)
        return 2
    layers = args[0] if args else "build/layers.txt"
    doc = Path(args[1] if len(args) > 1 else "docs/architecture.md")
    try:
        rows = read_layers(layers)
        text = doc.read_text(encoding="utf-8")
        wanted = with_table(text, doc, rows)
    except (OSError, ValueError) as error:
        print(f"layer table: {error}", file=sys.stderr)
        return 2
    if wanted == text:
        return 0
    if check:
        print(f"layer table: {doc} differs from the libraries {layers} declares; run {FIX}", file=sys.stderr)
        return 1
    doc.write_text(wanted, encoding="utf-8")
    print(f"layer table: wrote {len(rows)} libraries into {doc}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
