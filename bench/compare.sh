#!/usr/bin/env bash
# Times the whole conversion by ostrel against objcopy and srec_cat on two
# images in 16-byte records: 16 MiB at 0x08000000 and 64 KiB at 0x0000.
# Usage: bench/compare.sh [PROGRAM [BASELINE]]   (default build/ostrel; run
# `make` first). With BASELINE, another build of ostrel (an older commit's),
# the figures against cat, dd and the processor time and memory are
# measured for both side by side, in the same runs: the machine drifts.
# RUNS=n sets the runs per measurement without hyperfine (default 15).
set -euo pipefail

program=$(realpath "${1:-build/ostrel}")
baseline=${2:+$(realpath "$2")}
runs=${RUNS:-15}
[[ -x $program ]] || { echo "compare.sh: $program not found; run make first" >&2; exit 1; }
[[ -z $baseline || -x $baseline ]] || { echo "compare.sh: $baseline not found" >&2; exit 1; }
command -v objcopy >/dev/null || { echo "compare.sh: objcopy is needed" >&2; exit 1; }

have_srec_cat=0
if command -v srec_cat >/dev/null; then
  have_srec_cat=1
else
  echo "srec_cat is not installed, so it is left out; on Debian: sudo apt-get install srecord"
fi
have_hyperfine=0
if command -v hyperfine >/dev/null; then
  have_hyperfine=1
else
  echo "hyperfine is not installed; timing $runs runs with date instead (sudo apt-get install hyperfine)"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# objcopy writes Intel HEX in 16-byte records with CR LF line ends, with a
# type 04 record per 64 KiB and a type 05 start address.
make_image() {  # NAME BYTES ADDRESS
  head -c "$2" /dev/urandom >"$1.bin"
  objcopy -I binary -O ihex --change-addresses "$3" "$1.bin" "$1.OBJ"
}
make_image BIG $((16 << 20)) 0x08000000
make_image SMALL $((64 << 10)) 0x0000
make_image TINY $((4 << 10)) 0x0000
# HUGE=1 adds a 256 MiB image (755 MB of text, twice that on the disk while it runs).
((${HUGE:-0})) && make_image HUGE $((256 << 20)) 0x08000000
# The images go to the disk now: left in the cache to be written, a
# gigabyte of them would be written back during the timed runs, and would
# hold up every run's own writing once the cache holds too much of it.
sync

# The three tools, each converting NAME.OBJ; ostrel answers its dialogue
# from the command line, Y for overwriting the output of the run before.
tool_command() {  # TOOL NAME
  case $1 in
    ostrel) echo "'$program' $2 $2 Y >/dev/null" ;;
    objcopy) echo "objcopy -I ihex -O srec $2.OBJ $2.objcopy.srec" ;;
    srec_cat) echo "srec_cat $2.OBJ -intel -o $2.srec_cat.srec -motorola" ;;
  esac
}

median_ms() {  # COMMAND: the median wall time of $runs runs, in milliseconds
  # The median, since a shared machine now and then stalls a run.
  local start end i
  eval "$1"  # a first run warms the cache and makes the output exist
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    eval "$1"
    end=$(date +%s%N)
    echo $((end - start))
  done | sort -n | awk '{t[NR] = $1} END {printf "%.1f", t[int((NR + 1) / 2)] / 1e6}'
}

peak_mib() {  # COMMAND: the peak resident memory of one run, in MiB
  /usr/bin/time -f %M -o "$work/rss" bash -c "exec $1" >/dev/null 2>&1
  awk '{printf "%.1f", $1 / 1024}' "$work/rss"
}

tools=(ostrel objcopy)
((have_srec_cat)) && tools+=(srec_cat)

for image in BIG SMALL; do
  size=$(stat -c %s "$image.OBJ")
  echo
  echo "== $image.OBJ: $size bytes of Intel HEX"
  if ((have_hyperfine)); then
    args=()
    for tool in "${tools[@]}"; do args+=(-n "$tool" "$(tool_command "$tool" "$image")"); done
    hyperfine --warmup 2 -N --export-markdown "$image.md" "${args[@]}" 2>/dev/null ||
      hyperfine --warmup 2 --export-markdown "$image.md" "${args[@]}"
  fi
  declare -A ms=()
  printf '| %-9s | %10s | %18s | %9s |\n' tool "time (ms)" "objcopy / tool" "peak MiB"
  printf '|%s|%s|%s|%s|\n' ----------- ------------ -------------------- -----------
  for tool in objcopy "${tools[@]}"; do
    [[ -n ${ms[$tool]:-} ]] && continue
    ms[$tool]=$(median_ms "$(tool_command "$tool" "$image")")
  done
  for tool in "${tools[@]}"; do
    ratio=$(awk -v a="${ms[objcopy]}" -v b="${ms[$tool]}" 'BEGIN {printf "%.2f", a / b}')
    printf '| %-9s | %10s | %18s | %9s |\n' "$tool" "${ms[$tool]}" "${ratio}x" \
      "$(peak_mib "$(tool_command "$tool" "$image")")"
  done
  unset ms
  # The same bytes at the same addresses, whatever each tool wrote.
  objcopy -I srec -O binary "$image.MOT" "$image.check.bin"
  objcopy -I srec -O binary "$image.objcopy.srec" "$image.objcopy.bin"
  cmp -s "$image.check.bin" "$image.objcopy.bin" || echo "!! ostrel and objcopy disagree on $image"
done

# The whole run into a new output against copying the input file, in pairs
# of runs one after the other, so that a busy stretch of a shared machine
# slows both: the median of the pairs' ratios, and the quartiles around it;
# the baseline's pairs in the same rounds.
ns_of() {  # COMMAND: its wall time in nanoseconds
  local start end
  start=$(date +%s%N)
  eval "$1"
  end=$(date +%s%N)
  echo $((end - start))
}
nth() {  # COLUMN FRACTION FILE: the value at that fraction of the sorted column
  awk -v c="$1" '{print $c}' "$3" | sort -g | awk -v f="$2" '{v[NR] = $1} END {print v[int(f * (NR - 1)) + 1]}'
}
pairs_of() {  # PROGRAM NAME COPY-COMMAND [PREFIX] [OPTIONS]: one round's "own copy ratio"
  local own copy
  rm -f "$2.MOT" copy
  own=$(ns_of "${4:-} '$1' ${5:-} $2 $2 >/dev/null")
  rm -f copy "$2.MOT"
  copy=$(ns_of "${4:-} $3")
  echo "$own $copy" | awk '{printf "%d %d %.4f\n", $1, $2, $1 / $2}'
}
ratio_row() {  # LABEL PAIRS-FILE
  printf ' %9.1f | %9.1f | %5.2fx | %5.2fx to %5.2fx |' \
    "$(nth 1 0.5 "$2" | awk '{print $1 / 1e6}')" "$(nth 2 0.5 "$2" | awk '{print $1 / 1e6}')" \
    "$(nth 3 0.5 "$2")" "$(nth 3 0.25 "$2")" "$(nth 3 0.75 "$2")"
}
ratio_to_copy() {  # NAME COPY-COMMAND LABEL [PREFIX, such as taskset -c 0, for both] [OPTIONS]
  local i
  : >"$work/pairs"
  : >"$work/base_pairs"
  for ((i = 0; i < runs; i++)); do
    pairs_of "$program" "$1" "$2" "${4:-}" "${5:-}" >>"$work/pairs"
    if [[ -n $baseline ]]; then pairs_of "$baseline" "$1" "$2" "${4:-}" "${5:-}" >>"$work/base_pairs"; fi
  done
  printf '| %-5s | %-17s |' "$1" "$3"
  ratio_row "$1" "$work/pairs"
  if [[ -n $baseline ]]; then ratio_row "$1" "$work/base_pairs"; fi
  echo
}
echo
echo "== the whole run into a new output against copying the input ($runs pairs of runs)"
header='| %-5s | %-17s | %9s | %9s | %6s | %-18s |'
[[ -n $baseline ]] && header+=' %9s | %9s | %6s | %-18s |'
# shellcheck disable=SC2059
printf "$header\n" image copy "ostrel ms" "copy ms" ratio quartiles \
  ${baseline:+"baseline ms" "copy ms" ratio quartiles}
printf '|%s|%s|%s|%s|%s|%s|' ------- ------------------- ----------- ----------- -------- --------------------
[[ -n $baseline ]] && printf '%s|%s|%s|%s|' ----------- ----------- -------- --------------------
echo
for image in BIG SMALL TINY; do
  ratio_to_copy "$image" "cat $image.OBJ > copy" "cat IN > copy"
done
if command -v taskset >/dev/null; then
  ratio_to_copy BIG "cat BIG.OBJ > copy" "1 cpu: cat" "taskset -c 0"
  ratio_to_copy BIG "cat BIG.OBJ > copy" "2 cpus: cat" "taskset -c 0,1"
fi
# The data laid out again, which rebuilds every record.
ratio_to_copy BIG "cat BIG.OBJ > copy" "--record-bytes=16" "" "--record-bytes=16"
if ((${HUGE:-0})); then
  ratio_to_copy HUGE "dd if=HUGE.OBJ of=copy bs=1M status=none" "dd bs=1M"
fi
echo "Wanted: within 1.1x of cat at 16 MiB on all processors, 1.2x of dd at 256 MiB,"
echo "1.3x at 64 KiB and 4 KiB, and 1.45x at 16 MiB on one processor against cat on one"
echo "processor; with --record-bytes=16, within 2x of cat at 16 MiB on all processors."

# A line of 64 MiB between two records: the time grows with the line's
# length on one processor and through a FIFO too, as on all processors.
{
  printf ':10000000000102030405060708090A0B0C0D0E0F78\r\n'
  head -c $((64 << 20)) /dev/zero | tr '\0' A
  printf '\r\n:00000001FF\r\n'
} >LONG.OBJ
mkfifo LONGFIFO.OBJ
long_ms() {  # PREFIX INPUT: the median wall time of $runs runs, in milliseconds
  local i
  for ((i = 0; i < runs; i++)); do
    rm -f LONG.MOT
    if [[ $2 == LONGFIFO ]]; then
      cat LONG.OBJ >LONGFIFO.OBJ &
      feeder=$!
      ns_of "$1 '$program' LONGFIFO LONG </dev/null >/dev/null 2>&1"
      # A run that never opened the FIFO leaves its writer waiting.
      kill "$feeder" 2>/dev/null
      wait
    else
      ns_of "$1 '$program' $2 LONG </dev/null >/dev/null 2>&1"
    fi
  done | sort -n | awk '{t[NR] = $1} END {printf "%.1f", t[int((NR + 1) / 2)] / 1e6}'
}
echo
echo "== a line of 64 MiB of A between two records (median of $runs runs)"
long_all=$(long_ms "" LONG)
long_fifo=$(long_ms "" LONGFIFO)
echo "all processors: $long_all ms; through a FIFO: $long_fifo ms" \
  "($(awk -v a="$long_fifo" -v b="$long_all" 'BEGIN {printf "%.2f", a / b}')x)"
if command -v taskset >/dev/null; then
  long_one=$(long_ms "taskset -c 0" LONG)
  echo "one processor: $long_one ms" \
    "($(awk -v a="$long_one" -v b="$long_all" 'BEGIN {printf "%.2f", a / b}')x)"
fi
echo "Wanted: within 4x of the time on all processors."
rm -f LONG.OBJ LONG.MOT LONGFIFO.OBJ

# What the helpers cost: the processor time of a run on all processors
# against one on a single processor, and the peak memory against the
# input's size. Wanted: at most 1.2x the time, and at
# most the input and 16 MiB.
cpu_ms() {  # PREFIX [PROGRAM]: the user and system time of one run, in ms
  local TIMEFORMAT='%3U %3S'
  rm -f BIG.MOT
  # bash's own timing has milliseconds; /usr/bin/time has only tens of them.
  { time $1 "${2:-$program}" BIG BIG >/dev/null 2>&1; } 2>"$work/cpu"
  awk '{printf "%d\n", ($1 + $2) * 1000}' "$work/cpu"
}
echo
echo "== processor time and memory at 16 MiB"
if command -v taskset >/dev/null; then
  # A run on all processors and one on a single processor in turn, so that
  # both meet the same moments of a shared machine (the system's clearing
  # of fresh memory alone can take from 3 to over 100 ms): the medians,
  # and the median of the pairs' ratios with its quartiles.
  cpu_row() {  # LABEL PROGRAM
    for ((i = 0; i < runs; i++)); do
      all=$(cpu_ms "" "$2")
      one=$(cpu_ms "taskset -c 0" "$2")
      echo "$all $one" | awk '{printf "%d %d %.4f\n", $1, $2, $1 / $2}'
    done >"$work/cpu_pairs"
    echo "$1 processor time: $(nth 1 0.5 "$work/cpu_pairs") ms on all processors," \
      "$(nth 2 0.5 "$work/cpu_pairs") ms on one: $(nth 3 0.5 "$work/cpu_pairs" | awk '{printf "%.2f", $1}')x" \
      "($(nth 3 0.25 "$work/cpu_pairs" | awk '{printf "%.2f", $1}')x to" \
      "$(nth 3 0.75 "$work/cpu_pairs" | awk '{printf "%.2f", $1}')x; wanted: at most 1.2x)"
  }
  cpu_row ostrel "$program"
  if [[ -n $baseline ]]; then cpu_row baseline "$baseline"; fi
else
  echo "processor time: $(cpu_ms "") ms on all processors (taskset is needed for one)"
fi
rm -f BIG.MOT
input_mib=$(stat -c %s BIG.OBJ | awk '{printf "%.1f", $1 / 1048576}')
# The peak of each of $runs runs: the median beyond the input, and the
# lowest and highest.
for who in "$program" ${baseline:+"$baseline"}; do
  for ((i = 0; i < runs; i++)); do
    rm -f BIG.MOT
    peak_mib "'$who' BIG BIG" | awk -v i="$input_mib" '{printf "%.1f\n", $1 - i}'
  done >"$work/peaks"
  echo "$([[ $who == "$program" ]] && echo ostrel || echo baseline) peak memory beyond" \
    "$input_mib MiB of input: $(nth 1 0.5 "$work/peaks") MiB ($(nth 1 0 "$work/peaks") to" \
    "$(nth 1 1 "$work/peaks") MiB; wanted: at most 16)"
done
((${HUGE:-0})) && rm -f HUGE.bin HUGE.OBJ HUGE.MOT copy
true
