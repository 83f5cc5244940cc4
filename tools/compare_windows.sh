#!/usr/bin/env bash
# Converts every file given (or every file in a folder given) with the POSIX
# build and with ostrel.exe under wine, and checks that both write the same
# bytes, the same messages and the same exit code. Some generated inputs
# (long, short, odd line ends, broken records) are converted too.
# Usage: tools/compare_windows.sh [FILE|FOLDER]...
# Needs build/ostrel (make) and build-windows/ostrel.exe (make windows).
set -uo pipefail
cd "$(dirname "$0")/.."
posix=$(realpath build/ostrel)
windows=$(realpath build-windows/ostrel.exe)
run=$(realpath build-windows/wine_run.sh)
[[ -x $posix && -f $windows && -x $run ]] || { echo "compare_windows.sh: make and make windows first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/generated"
# Generated inputs: many records, an input without line ends at its end,
# lone LFs, an end mark in the middle, a bad checksum and junk lines.
awk 'BEGIN { for (a = 0; a < 65536; a += 24) { n = a + 24 > 65536 ? 65536 - a : 24;
  line = sprintf("%02X%04X00", n, a); sum = n + int(a / 256) + a % 256;
  for (i = 0; i < n; i++) { b = (a * 7 + i * 13) % 256; line = line sprintf("%02X", b); sum += b }
  printf ":%s%02X\r\n", line, (256 - sum % 256) % 256 } printf ":00000001FF\r\n" }' > "$work/generated/big.hex"
printf ':03010000AABBCCCB\n:00000001FF' > "$work/generated/lf.hex"
printf ':03010000AABBCCCB\r\n\032:0100000041BE\r\n:00000001FF\r\n' > "$work/generated/endmark.hex"
printf ':03010000AABBCC00\r\njunk\r\n:0200000400FFFB\r\n:0100000041BE\r\n:00000001FF\r\n' > "$work/generated/broken.hex"
printf '' > "$work/generated/empty.hex"

inputs=()
for given in "$@" "$work/generated"; do
  if [[ -d $given ]]; then
    for f in "$given"/*; do [[ -f $f && $f != *.tsv ]] && inputs+=("$f"); done
  else
    inputs+=("$given")
  fi
done

"$run" cmd /c exit 0 > /dev/null 2>&1
WINEPREFIX=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$run") wineserver -p30
same=0
differ=0
for input in "${inputs[@]}"; do
  for host in posix windows; do
    rm -rf "$work/$host" && mkdir "$work/$host" && cp "$input" "$work/$host/IN.HEX"
    (
      cd "$work/$host" || exit 2
      if [[ $host == posix ]]; then
        "$posix" IN.HEX OUT.MOT < /dev/null > out 2> err
      else
        "$run" "$windows" IN.HEX OUT.MOT < /dev/null > out 2> err
      fi
      echo $? > rc
    )
  done
  # No output on either side (a refused input) is alike too.
  if { [[ ! -e $work/posix/OUT.MOT && ! -e $work/windows/OUT.MOT ]] ||
       cmp -s "$work/posix/OUT.MOT" "$work/windows/OUT.MOT"; } && cmp -s "$work/posix/out" "$work/windows/out" &&
     cmp -s "$work/posix/err" "$work/windows/err" && cmp -s "$work/posix/rc" "$work/windows/rc"; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "DIFFERS: $input"
    for f in OUT.MOT out err rc; do cmp "$work/posix/$f" "$work/windows/$f" 2>&1 | head -1; done
  fi
done
echo "compare_windows.sh: $same inputs alike, $differ differ"
[[ $differ -eq 0 ]]
