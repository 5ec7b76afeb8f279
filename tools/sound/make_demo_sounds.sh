#!/usr/bin/env bash
# Synthesises the demo sounds into Content/Sound/Source and builds Content/Sound/Demo.bank
# from Content/Sound/Demo.bank.xml. Needs sox (with Ogg Vorbis and FLAC) and espeak-ng.
# The output is committed; run this again only after changing the sounds or the manifest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
src="$here/Content/Sound/Source"
mkdir -p "$src"
rate=22050

# Short interface blips.
sox -n -r $rate -c 1 "$src/Click.flac" synth 0.06 sine 1800 fade t 0 0.06 0.05 gain -6
sox -n -r $rate -c 1 "$src/Select.flac" synth 0.12 sine 900:1400 fade t 0.005 0.12 0.08 gain -8

# Wind: filtered noise with a slow swell, looped by the event.
sox -n -r $rate -c 1 -C 0 "$src/Wind.ogg" synth 2.0 brownnoise lowpass 700 tremolo 0.5 40 fade t 0.05 2.0 0.05 gain -4

# Three footstep variants: short noise thumps of different colour.
sox -n -r $rate -c 1 "$src/Step1.flac" synth 0.09 pinknoise lowpass 900 fade t 0 0.09 0.08 gain -3
sox -n -r $rate -c 1 "$src/Step2.flac" synth 0.10 pinknoise lowpass 1300 fade t 0 0.10 0.09 gain -3
sox -n -r $rate -c 1 "$src/Step3.flac" synth 0.08 brownnoise lowpass 1600 fade t 0 0.08 0.07 gain -2

# The player's fall and landings: the rush of air while falling far (looped by the event),
# the heavy thud that ends a long fall and the light knock of a hop.
sox -n -r $rate -c 1 -C 0 "$src/Falling.ogg" synth 1.5 whitenoise highpass 300 lowpass 2500 tremolo 3 30 fade t 0.02 1.5 0.02 gain -8
sox -n -r $rate -c 1 "$src/FallThud.flac" synth 0.35 brownnoise lowpass 220 synth 0.35 sine amod 55 fade t 0 0.35 0.3 gain -1
sox -n -r $rate -c 1 "$src/JumpLand.flac" synth 0.12 pinknoise lowpass 700 fade t 0 0.12 0.1 gain -4

# The tools: the snap trap's sharp snap (picked up, held), its crack when it breaks, the dry
# crumble of a burnt one, the swish of a toss, a bottle's pop, the bug-in-the-net chirp, the
# escape countdown's tick and the trap springing open; the sling's next-sauce blip and the low
# thunk of a creature let out of the pack.
sox -n -r $rate -c 1 "$src/TrapSnap.flac" synth 0.08 square 520 synth 0.08 whitenoise amod 0.6 fade t 0 0.08 0.07 gain -6
sox -n -r $rate -c 1 "$src/TrapBreak.flac" synth 0.4 whitenoise lowpass 3000 synth 0.4 sine amod 90 fade t 0 0.4 0.35 gain -3
sox -n -r $rate -c 1 "$src/TrapCrumble.flac" synth 0.6 brownnoise tremolo 18 80 lowpass 1200 fade t 0.01 0.6 0.4 gain -4
sox -n -r $rate -c 1 "$src/Toss.flac" synth 0.25 pinknoise highpass 600 bandpass 2500 2000h fade t 0.08 0.25 0.15 gain -8
sox -n -r $rate -c 1 "$src/Pop.flac" synth 0.09 sine 300:900 fade t 0 0.09 0.06 gain -6
sox -n -r $rate -c 1 "$src/Chirp.flac" synth 0.15 sine 2400:3200 tremolo 30 60 fade t 0 0.15 0.05 gain -10
sox -n -r $rate -c 1 "$src/Tick.flac" synth 0.03 sine 2600 fade t 0 0.03 0.02 gain -10
sox -n -r $rate -c 1 "$src/Thunk.flac" synth 0.2 sine 140:70 fade t 0 0.2 0.15 gain -4

# Music: a four-note phrase of plucked tones, looped by the event.
sox -n -r $rate -c 1 "$src/n1.wav" synth 0.5 pluck C4 fade t 0 0.5 0.2
sox -n -r $rate -c 1 "$src/n2.wav" synth 0.5 pluck E4 fade t 0 0.5 0.2
sox -n -r $rate -c 1 "$src/n3.wav" synth 0.5 pluck G4 fade t 0 0.5 0.2
sox -n -r $rate -c 1 "$src/n4.wav" synth 0.5 pluck C5 fade t 0 0.5 0.2
sox "$src/n1.wav" "$src/n2.wav" "$src/n3.wav" "$src/n4.wav" -C 0 "$src/Theme.ogg" gain -6
rm -f "$src"/n?.wav

# A low hum for the controller-vibration bus.
sox -n -r $rate -c 1 "$src/Rumble.flac" synth 0.5 sine 60 gain -3

# A spoken line.
espeak-ng -v en -s 150 -w "$src/voice.wav" "Hello there. Welcome to the meadow."
sox "$src/voice.wav" -r $rate -c 1 -C 0 "$src/Hello.ogg" gain -n -3
rm -f "$src/voice.wav"

# Two lines of a conversation between the character demo's figures: the trotter warns, the
# keeper answers, each in a voice of its own.
espeak-ng -v en+m3 -s 145 -p 40 -w "$src/voice.wav" "Mind the boards. They creak."
sox "$src/voice.wav" -r $rate -c 1 -C 0 "$src/MindTheBoards.ogg" gain -n -3
espeak-ng -v en+f2 -s 135 -p 62 -w "$src/voice.wav" "Then step lightly, friend."
sox "$src/voice.wav" -r $rate -c 1 -C 0 "$src/StepLightly.ogg" gain -n -3
rm -f "$src/voice.wav"

python3 "$here/tools/sound/build_bank.py" "$here/Content/Sound/Demo.bank.xml" "$here/Content/Sound/Demo.bank"
