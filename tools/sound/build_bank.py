#!/usr/bin/env python3
"""Builds a sound bank from a manifest whose <Sample id=".." file=".."/> elements name sound
files (relative to the manifest). The bank is the same XML with every such element replaced by
<Sample id="..">base64 of the file</Sample>, so one file carries all its sounds."""
import base64
import os
import re
import sys

SAMPLE = re.compile(r'<Sample\s+id="([^"]+)"\s+file="([^"]+)"\s*/>')


def main():
    if len(sys.argv) != 3:
        print("usage: build_bank.py <manifest.xml> <output.bank>", file=sys.stderr)
        return 2
    manifest, output = sys.argv[1], sys.argv[2]
    folder = os.path.dirname(os.path.abspath(manifest))
    with open(manifest, encoding="utf-8") as f:
        text = f.read()

    def inline(match):
        sample_id, name = match.group(1), match.group(2)
        if os.path.isabs(name) or ".." in name.replace("\\", "/").split("/"):
            raise SystemExit(f"{manifest}: sample {sample_id}: file must be a relative path inside the folder")
        with open(os.path.join(folder, name), "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        lines = "\n".join(data[i:i + 100] for i in range(0, len(data), 100))
        return f'<Sample id="{sample_id}">\n{lines}\n  </Sample>'

    text = SAMPLE.sub(inline, text)
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
