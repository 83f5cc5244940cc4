#!/usr/bin/env bash
# Converts each Intel HEX file in a folder with ostrel and checks that the
# output loads the same bytes at the same addresses, with the same start
# address, as the input does. The output is read exactly as written, end
# mark and all; the input as a loader takes it: its records up to the end
# record, with its last start address. Both are read by objcopy, or by
# srec_cat when objcopy cannot read one of them (a wrong checksum, a blank
# first line, an end mark after an output without end record), told to
# take the checksums as they stand. The images are compared, never the
# files' shapes.
# Usage: tools/check_hex_files.sh FOLDER [PROGRAM [OPTION...]]
#   PROGRAM defaults to build/ostrel; OPTIONs go before the answers, and
#   must leave the image where it is (no --offset, no --start).
# Ends with 1 when an output loads another image than its input.
set -uo pipefail

folder=${1:?usage: tools/check_hex_files.sh FOLDER [PROGRAM [OPTION...]]}
program=$(realpath "${2:-build/ostrel}")
options=("${@:3}")
[[ -x $program ]] || { echo "check_hex_files.sh: $program not found; run make first" >&2; exit 2; }
command -v objcopy >/dev/null || { echo "check_hex_files.sh: objcopy is needed" >&2; exit 2; }
have_srec_cat=0
command -v srec_cat >/dev/null && have_srec_cat=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The records up to and including the first end record, each without the
# blanks, tabs and CR around it; the text stops at an end mark 0x1A. Of
# several start addresses only the last is kept, as ostrel and loaders keep
# it: objcopy would add a type 03 to a type 05 before it, and srec_cat keeps
# the first.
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

# An image as one line per address, "ADDRESS BYTE", in address order, each
# address once with the last byte given for it, and the start address; a
# start address 0 is left out, as srec_cat shows none for the end record
# :00000001FF. It is made from the S3 and S7 records that the readers write.
image_of_s3() {
  LC_ALL=C awk '
    function hex(text,   value, i) {
      value = 0
      for (i = 1; i <= length(text); ++i) value = value * 16 + index("0123456789ABCDEF", substr(text, i, 1)) - 1
      return value
    }
    { sub(/\r$/, "") }
    /^S3/ { address = hex(substr($0, 5, 8)); count = hex(substr($0, 3, 2)) - 5
            for (i = 0; i < count; ++i) bytes[sprintf("%08X", address + i)] = substr($0, 13 + 2 * i, 2) }
    /^S7/ { start = substr($0, 5, 8) }
    END { for (address in bytes) print address, bytes[address]
          if (start != "" && start != "00000000") print "start", start }' | LC_ALL=C sort
}

# The image a file loads, in one form whichever reader made it: $1 ihex or
# srec, $2 the file. A file without data is an empty image. The reader's
# complaint, when it has one, is left in $work/reader.
image_objcopy() {
  if ! objcopy -I "$1" -O srec --srec-forceS3 "$2" "$work/image" 2>"$work/reader"; then
    grep -q 'has no sections' "$work/reader" || return 1
    : >"$work/image"
  fi
  image_of_s3 <"$work/image"
}
image_srec_cat() {
  local format=-intel
  [[ $1 == srec ]] && format=-motorola
  srec_cat -ignore-checksums -multiple "$2" "$format" -o "$work/image" -motorola -address-length=4 \
    -disable=header 2>"$work/reader" || return 1
  image_of_s3 <"$work/image"
}

# What tells two images apart: how many addresses differ, and the starts.
difference() {
  local bytes
  bytes=$(LC_ALL=C comm -3 <(grep -v '^start' "$1" | cut -d' ' -f1 | uniq) \
                           <(grep -v '^start' "$2" | cut -d' ' -f1 | uniq) | wc -l)
  local changed
  changed=$(LC_ALL=C join <(grep -v '^start' "$1") <(grep -v '^start' "$2") | awk '$2 != $3' | wc -l)
  local want got
  want=$(grep '^start' "$1" | cut -d' ' -f2); got=$(grep '^start' "$2" | cut -d' ' -f2)
  echo "$bytes addresses loaded by one side only, $changed bytes changed, start ${got:-none} for ${want:-none}"
}

converted=0 refused=0 same=0 differ=0 uncompared=0
shopt -s nullglob nocaseglob
for file in "$folder"/*.hex "$folder"/*.ihx "$folder"/*.obj; do
  name=$(basename "$file")
  rm -f "$work"/IN.OBJ "$work"/OUT.MOT
  cp "$file" "$work/IN.OBJ"
  if ! (cd "$work" && "$program" "${options[@]}" IN OUT </dev/null >/dev/null 2>"$work/err"); then
    refused=$((refused + 1))
    echo "refused   $name: $(head -n 1 "$work/err")"
    continue
  fi
  converted=$((converted + 1))
  warnings=$(grep -c 'warning:' "$work/err")
  intel_up_to_end "$work/IN.OBJ" >"$work/in.hex"
  reader=objcopy
  if ! image_objcopy ihex "$work/in.hex" >"$work/want" ||
     ! image_objcopy srec "$work/OUT.MOT" >"$work/got"; then
    why=$(head -n 1 "$work/reader" | sed -e "s|$work/||g" -e 's/^objcopy: //')
    reader="srec_cat (objcopy: $why)"
    if ((!have_srec_cat)) || ! image_srec_cat ihex "$work/in.hex" >"$work/want" ||
       ! image_srec_cat srec "$work/OUT.MOT" >"$work/got"; then
      uncompared=$((uncompared + 1))
      if ((have_srec_cat)); then
        echo "unchecked $name: objcopy: $why; $(head -n 1 "$work/reader" | sed "s|$work/||g")"
      else
        echo "unchecked $name: objcopy: $why; srec_cat is not installed"
      fi
      continue
    fi
  fi
  if cmp -s "$work/want" "$work/got"; then
    same=$((same + 1))
    echo "same      $name ($warnings warnings, read by $reader)"
  else
    differ=$((differ + 1))
    echo "DIFFERENT $name (read by $reader): $(difference "$work/want" "$work/got")"
  fi
done
echo "$converted converted, $refused refused; $same load the same, $differ differ, $uncompared not compared"
((differ == 0))
