#!/usr/bin/env bash
# Makes the alarm sounds under assets/sounds/ with sox (mono, 16-bit, 22050 Hz, 1 to 3 seconds each).
# A generation tool only: the build and the app use the committed WAV files. Needs: apt-get install sox
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/assets/sounds"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

rate=22050
# Repeatable: the same script gives the same files.
export SOX_OPTS="-R"

# tone FILE SOX-ARGS...: a mono clip made from nothing (SOX-ARGS start with a synth effect).
tone() {
  local file="$1"
  shift
  sox -n -r "$rate" -c 1 -b 16 "$tmp/$file" "$@"
}

# at FILE SECONDS: FILE delayed by SECONDS of silence, written as at-FILE.
at() {
  sox "$tmp/$1" "$tmp/at-$2-$1" pad "$2"
  echo "$tmp/at-$2-$1"
}

# finish NAME SOX-INPUTS... -- EFFECTS...: mixes (or takes) the inputs, applies the effects, fades the last
# $tail seconds out, normalises and writes assets/sounds/NAME.wav.
tail=0.02
finish() {
  local name="$1"
  shift
  local inputs=()
  while [ "$1" != "--" ]; do
    inputs+=("$1")
    shift
  done
  shift
  if [ "${#inputs[@]}" -gt 1 ]; then
    sox -m "${inputs[@]}" "$tmp/together.wav"
    inputs=("$tmp/together.wav")
  fi
  sox "${inputs[0]}" -r "$rate" -c 1 -b 16 "$tmp/mixed.wav" "$@"
  sox --no-dither "$tmp/mixed.wav" -r "$rate" -c 1 -b 16 -e signed-integer "$out/$name.wav" fade q 0 -0 "$tail" norm -3
  tail=0.02
  echo "$name.wav: $(soxi -D "$out/$name.wav") s"
}

# Chordal: a plucked C major arpeggio ringing into one chord.
notes=(523.25 659.26 783.99 1046.50)
parts=()
for i in "${!notes[@]}"; do
  tone "chord$i.wav" synth 1.9 pluck "${notes[$i]}" fade q 0.005 1.9 1.6
  parts+=("$(at "chord$i.wav" "0.$((i * 14))")")
done
tail=0.5
finish chordal "${parts[@]}" -- pad 0 0.3 reverb 35 50 60

# Clock beep: the bedside alarm clock's four quick beeps, twice.
tone beep.wav synth 0.085 square 2048 lowpass 3600 fade h 0.004 0.085 0.01
tone gap.wav trim 0 0.065
tone rest.wav trim 0 0.42
beeps=()
for _ in 1 2; do
  for _ in 1 2 3 4; do beeps+=("$tmp/beep.wav" "$tmp/gap.wav"); done
  beeps+=("$tmp/rest.wav")
done
sox "${beeps[@]}" "$tmp/clock.wav"
finish clock_beep "$tmp/clock.wav" -- vol 0.9

# EAS alarm: the broadcast attention signal, 853 Hz and 960 Hz together.
tone eas.wav synth 2.0 sine 853 synth sine mix 960 fade h 0.04 2.0 0.25
finish eas_alarm "$tmp/eas.wav" --

# Amber alert: an urgent high-low pattern, four pairs, with a short rising chirp before each pair.
tone hi.wav synth 0.13 sine 1400 synth sine mix 2800 fade h 0.01 0.13 0.02
tone lo.wav synth 0.13 sine 1050 synth sine mix 2100 fade h 0.01 0.13 0.02
tone chirp.wav synth 0.07 sine 700/1400 fade h 0.005 0.07 0.01
tone pause.wav trim 0 0.08
pattern=()
for _ in 1 2 3 4; do pattern+=("$tmp/chirp.wav" "$tmp/hi.wav" "$tmp/lo.wav" "$tmp/pause.wav"); done
sox "${pattern[@]}" "$tmp/amber.wav"
finish amber_alert "$tmp/amber.wav" --

# Klaxon: the old "ah-oo-gah" horn, a buzzing tone that swoops up and falls back, twice.
tone swoop.wav synth 0.22 sawtooth 160:430 fade h 0.02 0.22 0
tone hold.wav synth 0.4 sawtooth 430:380 fade h 0 0.4 0.12
tone gap2.wav trim 0 0.18
sox "$tmp/swoop.wav" "$tmp/hold.wav" "$tmp/gap2.wav" "$tmp/swoop.wav" "$tmp/hold.wav" "$tmp/klaxon.wav"
finish klaxon "$tmp/klaxon.wav" -- vol 0.4 overdrive 8 lowpass 1800 highpass 120 vol 0.6 reverb 15

# Shop door: a two-tone door chime, "ding-dong".
tone ding.wav synth 1.3 sine 659.26 synth sine mix 1318.5 synth sine mix 1977.8 fade h 0.005 fade l 0 1.3 1.25
tone dong.wav synth 1.6 sine 523.25 synth sine mix 1046.5 synth sine mix 1569.8 fade h 0.005 fade l 0 1.6 1.55
tail=0.4
finish shop_door "$tmp/ding.wav" "$(at dong.wav 0.55)" -- pad 0 0.3 reverb 40 50 70

# Slots payout: two quick runs of coin blips up a pentatonic scale, ending on a bright held chord.
scale=(784 880 1047 1175 1319 1568 1760 2093)
run=()
for i in "${!scale[@]}"; do
  f="${scale[$i]}"
  tone "coin$i.wav" synth 0.06 square "$f" synth triangle mix "$((f * 2))" fade h 0.003 0.06 0.02
  run+=("$tmp/coin$i.wav")
done
tone win.wav synth 0.7 triangle 1047 synth triangle mix 1319 synth triangle mix 1568 fade q 0.005 0.7 0.6
sox "${run[@]}" "${run[@]}" "$tmp/win.wav" "$tmp/slots.wav"
finish slots_payout "$tmp/slots.wav" -- lowpass 5000 reverb 20

# Vintage horn: an old two-note car horn, "honk, honk, hooonk".
tone honk.wav synth 0.22 sawtooth 349 synth sawtooth mix 440 fade h 0.015 0.22 0.04
tone long.wav synth 0.6 sawtooth 349 synth sawtooth mix 440 fade h 0.015 0.6 0.12
tone gap3.wav trim 0 0.12
sox "$tmp/honk.wav" "$tmp/gap3.wav" "$tmp/honk.wav" "$tmp/gap3.wav" "$tmp/long.wav" "$tmp/horn.wav"
finish vintage_horn "$tmp/horn.wav" -- vol 0.5 bandpass 700 2q overdrive 5 lowpass 2500 vol 0.6 pad 0 0.15 reverb 20
