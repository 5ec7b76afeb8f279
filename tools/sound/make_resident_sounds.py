#!/usr/bin/env python3
"""Synthesises the residents' feeding sounds into Content/Sound/Source (plain 16-bit WAV, made
from sines here, so that nothing but Python is needed), puts their events into the demo bank's
manifest (Content/Sound/Demo.bank.xml, replacing an earlier copy of them) and rebuilds the bank:

  event:/GameAudio/Sfx/Residents/PartChanged     a bright rising chime: a body part changed
  event:/GameAudio/Sfx/Residents/FullTransform   three rising notes: a resident's whole body changed
  event:/Voiceovers/Wembick/AdmiringLimb         Wembick's pleased hum over a new part
  event:/Voiceovers/Wembick/FullyTransformed     Wembick's long, amazed glide

    tools/sound/make_resident_sounds.py [REPO_ROOT]

The numbered sound table (Content/Config/Sounds.xml) names the first two as sounds 202 and 203
(tools/content/make_resident_demo.py). Everything comes from fixed numbers, so the files come
out the same every run."""
import math
import re
import struct
import subprocess
import sys
import wave
from pathlib import Path

RATE = 22050
SOURCE = "Content/Sound/Source"
MANIFEST = "Content/Sound/Demo.bank.xml"
BANK = "Content/Sound/Demo.bank"
SOUND_TABLE = "Content/Config/Sounds.xml"

PART_CHANGED = "GameAudio/Sfx/Residents/PartChanged"
FULL_TRANSFORM = "GameAudio/Sfx/Residents/FullTransform"
ADMIRING = "Voiceovers/Wembick/AdmiringLimb"
TRANSFORMED = "Voiceovers/Wembick/FullyTransformed"


def envelope(t, length, attack=0.01, release=0.08):
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def chime(length=0.35):
    """A sine sweeping up an octave with its fifth above, fading fast."""
    out = []
    phase = phase5 = 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        f = 660.0 * 2 ** (t / length)
        phase += 2 * math.pi * f / RATE
        phase5 += 2 * math.pi * f * 1.5 / RATE
        decay = math.exp(-4.0 * t)
        out.append(envelope(t, length) * decay * (0.6 * math.sin(phase) + 0.25 * math.sin(phase5)))
    return out


def fanfare():
    """Three rising notes (C, E, G an octave up) with a soft second harmonic; the last rings."""
    out = []
    for note, length in ((523.25, 0.18), (659.26, 0.18), (1046.5, 0.55)):
        for i in range(int(length * RATE)):
            t = i / RATE
            ring = math.exp(-2.5 * t)
            s = math.sin(2 * math.pi * note * t) + 0.3 * math.sin(4 * math.pi * note * t)
            out.append(0.5 * envelope(t, length, 0.005, 0.05) * ring * s)
    return out


def hum(start, end, length, vibrato):
    """A voice-like hum: a glide from start to end Hz through two vowel-ish formants, with
    vibrato and a rise and fall of loudness."""
    out = []
    phase = 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        f = start + (end - start) * (t / length) + vibrato * math.sin(2 * math.pi * 5.5 * t)
        phase += 2 * math.pi * f / RATE
        s = 0.55 * math.sin(phase) + 0.3 * math.sin(2 * phase) + 0.15 * math.sin(3 * phase)
        swell = math.sin(math.pi * t / length) ** 0.6
        out.append(0.55 * swell * s)
    return out


def admiring():
    """"Mm-hmm!": a short low hum, a pause and a higher one."""
    gap = [0.0] * int(0.08 * RATE)
    return hum(180, 160, 0.22, 4) + gap + hum(200, 260, 0.3, 6)


def transformed():
    """"Ooooh!": a long glide up and down again."""
    rise = hum(170, 320, 0.6, 8)
    fall = hum(320, 220, 0.5, 8)
    return rise + fall


SOUNDS = {
    # sample id: (file name, samples)
    "residentPart": ("ResidentPartChanged.wav", chime),
    "residentFull": ("ResidentFullTransform.wav", fanfare),
    "wembickAdmiring": ("WembickAdmiring.wav", admiring),
    "wembickTransformed": ("WembickTransformed.wav", transformed),
}
EVENTS = [
    # (event path without "event:/", bus, sample, 3D)
    (PART_CHANGED, "bus:/sounds/SoundsMinusUI/Foley", "residentPart", False),
    (FULL_TRANSFORM, "bus:/sounds/SoundsMinusUI/Foley", "residentFull", False),
    (ADMIRING, "bus:/voiceovers", "wembickAdmiring", True),
    (TRANSFORMED, "bus:/voiceovers", "wembickTransformed", True),
]


def write_wav(path, samples):
    path.parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 30000)) for s in samples))
    return path


def add_to_bank(root, begin, end, samples, events):
    """Puts the samples [(id, file in Source/)] and the event lines into the demo bank's manifest
    between the comments begin and end, and builds the bank again. An earlier copy between the
    same comments is replaced where it stands (later copies go); a new block goes before the
    rumble event. Answers the files written."""
    manifest = root / MANIFEST
    text = manifest.read_text(encoding="utf-8")
    begin, end = "  <!-- %s -->\n" % begin, "  <!-- %s -->\n" % end
    block = "".join([begin] + ['  <Sample id="%s" file="Source/%s"/>\n' % sample for sample in samples]
                    + list(events) + [end])
    earlier = re.compile(re.escape(begin) + ".*?" + re.escape(end), flags=re.S)
    first = earlier.search(text)
    if first:
        text = text[:first.start()] + block + earlier.sub("", text[first.end():])
    else:
        anchor = '  <Event path="event:/Rumble/Hum"'
        assert anchor in text, "the manifest has no rumble event to put these sounds before"
        text = text.replace(anchor, block + anchor, 1)
    manifest.write_text(text, encoding="utf-8")
    subprocess.run([sys.executable, str(root / "tools/sound/build_bank.py"), str(manifest), str(root / BANK)],
                   check=True, stdout=subprocess.DEVNULL)
    return [manifest, root / BANK]


def set_sound_ids(root, rows):
    """Puts the numbered sounds [(id, event name, note)] into the sound table
    (Content/Config/Sounds.xml), each under its note: a sound whose id or note is there already
    is rewritten where the first of them stands, the others go at the end. Answers the table."""
    table = root / SOUND_TABLE
    lines = table.read_text(encoding="utf-8").splitlines()
    placed = set()
    kept = []
    for line in lines:
        row = next((row for row in rows if '<Sound id="%d"' % row[0] in line or "<!-- %s -->" % row[2] in line), None)
        if row is None:
            kept.append(line)
        elif row[0] not in placed:
            kept += ["  <!-- %s -->" % row[2], '  <Sound id="%d" eventName="%s"/>' % (row[0], row[1])]
            placed.add(row[0])
    closing = kept.index("</Sounds>")
    added = []
    for ident, event, note in rows:
        if ident not in placed:
            added += ["  <!-- %s -->" % note, '  <Sound id="%d" eventName="%s"/>' % (ident, event)]
    table.write_text("\n".join(kept[:closing] + added + kept[closing:]) + "\n", encoding="utf-8")
    return table


def add_to_manifest(root):
    events = []
    for path, bus, sample, positional in EVENTS:
        where = ' 3d="1" minDistance="3" maxDistance="40"' if positional else ""
        events += ['  <Event path="event:/%s" bus="%s"%s>\n' % (path, bus, where),
                   '    <Sound sample="%s"/>\n' % sample, "  </Event>\n"]
    return add_to_bank(root, "Resident feeding sounds (make_resident_sounds.py).", "End of resident feeding sounds.",
                       [(sample, name) for sample, (name, _) in SOUNDS.items()], events)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = [write_wav(root / SOURCE / name, make()) for name, make in SOUNDS.values()]
    made += add_to_manifest(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
