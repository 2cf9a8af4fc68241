#!/usr/bin/env bash
# Synthesises the four sound clips of resources/sounds/ with sox and encodes
# them with lame (mono MP3 with an ID3v2 tag). Needs: sox lame.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/sounds"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# encode NAME KBPS: $tmp/NAME.wav -> resources/sounds/NAME.mp3
encode() {
  lame --quiet --id3v2-only --tt "$1" --ta "Tarnscan" -b "$2" "$tmp/$1.wav" "$out/$1.mp3"
  printf '%-20s %6d bytes %5ss\n' "$1.mp3" "$(stat -c %s "$out/$1.mp3")" "$(soxi -D "$out/$1.mp3")"
}

# Good: a short bright chirp, 0.5 s.
sox -n -r 44100 -c 1 -b 16 "$tmp/GoodBeep.wav" \
  synth 0.5 sine 1320 sine 1760 remix 1,2 fade t 0.01 0.5 0.12 gain -4
encode GoodBeep 64

# Bad: a low descending buzz, 1.1 s.
sox -n -r 44100 -c 1 -b 16 "$tmp/BadBeep.wav" \
  synth 1.1 square 220-150 square 233-160 remix 1,2 \
  gain -12 lowpass 1800 tremolo 9 40 fade t 0.02 1.1 0.25
encode BadBeep 112

# Notify: a two-note chime (ding-dong), 0.5 s.
sox -n -r 44100 -c 1 -b 16 "$tmp/ding.wav" synth 0.22 sine 988 sine 1976 remix 1,2 fade t 0.005 0.22 0.06 gain -5
sox -n -r 44100 -c 1 -b 16 "$tmp/dong.wav" synth 0.28 sine 784 sine 1568 remix 1,2 fade t 0.005 0.28 0.22 gain -5
sox "$tmp/ding.wav" "$tmp/dong.wav" "$tmp/NotifyBeep.wav"
encode NotifyBeep 80

# LightSaber: ignition sweep into a humming blade, 2.9 s at 22.05 kHz.
sox -n -r 22050 -c 1 -b 16 "$tmp/LightSaberBeep.wav" \
  synth 2.9 sawtooth 90 sine 180 sine 60-400 remix 1,2,3 \
  gain -14 lowpass 1200 tremolo 3 35 phaser 0.8 0.74 3 0.4 0.5 -t \
  fade t 0.15 2.9 0.6
encode LightSaberBeep 56
