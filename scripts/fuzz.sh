#!/usr/bin/env bash
# Builds the tree with clang and libFuzzer (the fuzz preset) and runs each image-reader fuzzer, the
# check of an image against the parts' maps, the simulated loader's and the packet loaders' answers,
# briefly from its seed corpus. A crash, hang, sanitizer report or broken round trip fails the run.
# VANTOR_FUZZ_SECONDS sets the time per fuzzer (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${VANTOR_FUZZ_SECONDS:-20}"
cmake --preset fuzz
cmake --build --preset fuzz

for reader in text_hex_file intel_hex_file srecord srecord_file elf part_fit sim_loader sim_packet_loader image_frames \
  image_segments packet_answers; do
  # New inputs go to a scratch corpus in the build tree; the committed seeds stay as they are.
  work="build/fuzz/corpus/${reader}"
  mkdir -p "$work"
  echo "== fuzz_${reader}: ${seconds} s"
  "build/fuzz/fuzz/fuzz_${reader}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="build/fuzz/${reader}-" \
    "$work" "fuzz/corpus/${reader}"
done
