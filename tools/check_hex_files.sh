#!/usr/bin/env bash
# Converts each Intel HEX file in a folder with ostrel and checks that the
# S-records up to the output's end record load the same bytes at the same
# addresses, with the same start address, as the records up to the input's
# end record, both read by objcopy. Where objcopy refuses the input (a wrong
# checksum, say), srec_cat is asked instead when it is installed, told to
# take the checksums as they stand.
# Usage: tools/check_hex_files.sh FOLDER [PROGRAM]   (default build/ostrel)
# Ends with 1 when an output loads other bytes than its input.
set -uo pipefail

folder=${1:?usage: tools/check_hex_files.sh FOLDER [PROGRAM]}
program=$(realpath "${2:-build/ostrel}")
[[ -x $program ]] || { echo "check_hex_files.sh: $program not found; run make first" >&2; exit 2; }
command -v objcopy >/dev/null || { echo "check_hex_files.sh: objcopy is needed" >&2; exit 2; }
have_srec_cat=0
command -v srec_cat >/dev/null && have_srec_cat=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The records up to and including the first end record, each without the
# blanks, tabs and CR around it; the text stops at an end mark 0x1A. Of
# several start addresses only the last is kept, as ostrel keeps it (objcopy
# would add them up).
intel_up_to_end() {
  # The count and the address, then the type; some awks lack {6}.
  LC_ALL=C awk 'BEGIN { h = "[0-9A-Fa-f]"; head = "^:" h h h h h h; starts = head "0[35]" }
  {
    sub(/\032.*/, ""); gsub(/^[ \t]+|[ \t\r]+$/, "")
    if ($0 !~ /^:/) next
    lines[++n] = $0
    if ($0 ~ starts) start = n
    if ($0 ~ (head "01")) exit
  } END {
    for (i = 1; i <= n; ++i) if (i == start || lines[i] !~ starts) print lines[i]
  }' "$1"
}
srec_up_to_end() {
  LC_ALL=C awk '{ sub(/\032.*/, ""); sub(/\r$/, ""); print; if ($0 ~ /^S[789]/) exit }' "$1"
}

# S3 and S7 records as one line per byte, "ADDRESS BYTE", and the start
# address, so that images compare whatever the length of their records.
bytes_of_s3() {
  LC_ALL=C awk '
    function hex(text,   value, i) {
      value = 0
      for (i = 1; i <= length(text); ++i) value = value * 16 + index("0123456789ABCDEF", substr(text, i, 1)) - 1
      return value
    }
    /^S3/ { address = hex(substr($0, 5, 8)); count = hex(substr($0, 3, 2)) - 5
            for (i = 0; i < count; ++i) printf "%08X %s\n", address + i, substr($0, 13 + 2 * i, 2) }
    /^S7/ { print "start " substr($0, 5, 8) }'
}

# The image a file loads, in one form whichever reader made it: $1 ihex or
# srec, $2 the file. A file without data is an empty image.
image_objcopy() {
  if ! objcopy -I "$1" -O srec --srec-forceS3 "$2" "$work/image" 2>"$work/reader"; then
    grep -q 'has no sections' "$work/reader" || return 1
    : >"$work/image"
  fi
  bytes_of_s3 <"$work/image"
}
image_srec_cat() {
  local format=-intel
  [[ $1 == srec ]] && format=-motorola
  srec_cat -ignore-checksums -multiple "$2" "$format" -o - -motorola -address-length=4 \
    -disable=header 2>"$work/reader" | tr -d '\r' | bytes_of_s3
}

converted=0 refused=0 same=0 differ=0 uncompared=0
shopt -s nullglob nocaseglob
for file in "$folder"/*.hex "$folder"/*.ihx "$folder"/*.obj; do
  name=$(basename "$file")
  rm -f "$work"/IN.OBJ "$work"/OUT.MOT
  cp "$file" "$work/IN.OBJ"
  if ! (cd "$work" && "$program" IN OUT </dev/null >/dev/null 2>"$work/err"); then
    refused=$((refused + 1))
    echo "refused   $name: $(head -n 1 "$work/err")"
    continue
  fi
  converted=$((converted + 1))
  warnings=$(grep -c 'warning:' "$work/err")
  intel_up_to_end "$work/IN.OBJ" >"$work/in.hex"
  srec_up_to_end "$work/OUT.MOT" >"$work/out.srec"
  reader=objcopy
  if ! image_objcopy ihex "$work/in.hex" >"$work/want"; then
    reader="srec_cat (objcopy: $(head -n 1 "$work/reader"))"
    if ((!have_srec_cat)) || ! image_srec_cat ihex "$work/in.hex" >"$work/want"; then
      uncompared=$((uncompared + 1))
      echo "unchecked $name: $(head -n 1 "$work/reader")"
      continue
    fi
    image_srec_cat srec "$work/out.srec" >"$work/got"
  elif ! image_objcopy srec "$work/out.srec" >"$work/got"; then
    differ=$((differ + 1))
    echo "UNREAD    $name: objcopy cannot read the output: $(head -n 1 "$work/reader")"
    continue
  fi
  if cmp -s "$work/want" "$work/got"; then
    same=$((same + 1))
    echo "same      $name ($warnings warnings, read by $reader)"
  else
    differ=$((differ + 1))
    echo "DIFFERENT $name: the output loads other bytes or another start address"
  fi
done
echo "$converted converted, $refused refused; $same load the same, $differ differ, $uncompared not compared"
((differ == 0))
