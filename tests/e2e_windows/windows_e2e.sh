#!/usr/bin/env bash
# ostrel.exe end to end under wine: through pipes and real files, and on a
# console, which wine gives a program started on a pseudo-terminal (here one
# of tmux's). Usage: windows_e2e.sh CASE; OSTREL_EXE, OSTREL_VERSION,
# OSTREL_WINE_RUN and WINEPREFIX come from CTest. The console's screen is
# checked for what it shows, not for its bytes: wine draws it its own way.
set -uo pipefail

case_name=$1
exe=$OSTREL_EXE
run=$OSTREL_WINE_RUN
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-windows-e2e-XXXXXX")
session="ostrel-e2e-$$"
cleanup() {
  tmux kill-session -t "$session" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 2

failures=0
run_count=0   # the runs made so far; out, err and rc are the last one's
shown_run=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
  show_run
}
# What the run that failed said, once for each run: wine's exit status and
# its standard error, so that a run that ended at once without a word shows
# how it ended.
show_run() {
  ((run_count > shown_run)) || return 0
  shown_run=$run_count
  {
    echo "--- run $run_count: wine's exit status $(cat rc 2> /dev/null || echo "unknown")," \
      "$(wc -c < out 2> /dev/null || echo 0) bytes on standard output; standard error:"
    cat err 2> /dev/null
    echo "--- end of run $run_count's standard error"
  } >&2
}
expect_equal() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected $(printf %q "$2"), got $(printf %q "$3")"
}
expect_contains() {  # what, needle, haystack
  [[ "$3" == *"$2"* ]] || fail "$1: $(printf %q "$2") not in $(printf %q "$3")"
}

# One data record and the end record, and what they become.
printf ':03010000AABBCCCB\r\n:00000001FF\r\n' > IN.OBJ
expected_output=$(printf 'S1060100AABBCCC7\r\nS9030000FC\r\n\032')
expected_bytes() { printf 'S1060100AABBCCC7\r\nS9030000FC\r\n\032'; }
same_file() { cmp -s "$1" <(expected_bytes); }

# Each run of the program has a time limit, far above the few seconds the
# slowest takes on a busy machine: one that stalls fails, named, and the
# case goes on, well before CTest's limit for the whole case.
run_limit=60
within_limit() { timeout -k 5 "$run_limit" "$@"; }
# Counts the run that just ended, whose exit code is in rc, and fails it
# when its time ran out.
count_run() {
  run_count=$((run_count + 1))
  case "$(cat rc)" in
    124 | 137) fail "run $run_count did not end within $run_limit s" ;;
  esac
}

# Runs the program with the keys of $1 on a pipe and the words after it on
# its command line; stdout, stderr and the exit code land in out, err, rc.
run_piped() {
  local keys=$1
  shift
  printf '%b' "$keys" | within_limit "$run" "$exe" "$@" > out 2> err
  echo $? > rc
  count_run
}

# Runs the batch file $1, holding the lines after it, through cmd with the
# exe beside it, and nothing on standard input; results as run_piped's.
run_batch() {
  local batch=$1
  shift
  cp "$exe" ostrel.exe
  printf '%s\r\n' "$@" > "$batch"
  printf '' | within_limit "$run" cmd /c "$batch" > out 2> err
  echo $? > rc
  count_run
}

# Runs $1 under wine on tmux's pseudo-terminal, where wine makes a console
# for it alone; `screen` shows what it shows.
start_on_console() {
  tmux new-session -d -s "$session" -x 100 -y 30 \
    "cd '$work' && '$run' $1; echo EXIT=\$?; sleep 300"
}
# Starts the program so, with the words $* on its command line.
start_console() {
  start_on_console "'$exe' $*"
  await_screen "in>"
}
# The program ends on a console of its own: it asks for a key and waits
# for it before the window goes, then ends with exit code $1.
close_window() {
  await_screen "Press a key to close this window." || return
  sleep 0.5
  [[ "$(screen)" != *"EXIT="* ]] || fail "the program did not wait for a key: $(screen)"
  keys x
  await_screen "EXIT=$1"
}
screen() { tmux capture-pane -p -t "$session"; }
# Waits until the screen shows $1 (up to 30 s: wine may still be starting).
await_screen() {
  local i
  for i in $(seq 300); do
    [[ "$(screen)" == *"$1"* ]] && return 0
    sleep 0.1
  done
  fail "the screen never showed $(printf %q "$1"): $(screen)"
  return 1
}
# Waits until the screen no longer shows $1 (up to 30 s).
await_gone() {
  local i
  for i in $(seq 300); do
    [[ "$(screen)" != *"$1"* ]] && return 0
    sleep 0.1
  done
  fail "the screen still shows $(printf %q "$1"): $(screen)"
  return 1
}
keys() { tmux send-keys -t "$session" "$@"; sleep 0.3; }

case "$case_name" in
  four_lines)
    run_piped 'IN\rOUT\r'
    expect_equal "dialogue" \
      "$(printf ' ENTER INPUT FN \r\nin> IN.OBJ\r\n ENTER OUTPUT FN \r\nout> OUT.MOT\r\n')" "$(cat out)"
    expect_equal "exit code" 0 "$(cat rc)"
    expect_equal "diagnostics" "" "$(cat err)"
    same_file OUT.MOT || fail "OUT.MOT: $(od -c OUT.MOT | head)"
    ;;
  large_file)
    # A file large enough for the helpers: every stage runs on the pool's
    # workers, and the output loads the same bytes.
    head -c 2M /dev/urandom > image.bin
    objcopy -I binary -O ihex image.bin LARGE.OBJ
    run_piped '' LARGE LARGE
    expect_equal "exit code" 0 "$(cat rc)"
    expect_equal "diagnostics" "" "$(cat err)"
    objcopy -I srec -O binary LARGE.MOT loaded.bin 2> objcopy.err || fail "objcopy: $(cat objcopy.err)"
    cmp -s image.bin loaded.bin || fail "LARGE.MOT does not load the image's bytes"
    ;;
  command_line)
    # The words after the program's name are typed into the dialogue.
    run_piped '' IN OUT
    expect_equal "exit code" 0 "$(cat rc)"
    expect_contains "dialogue" "out> OUT.MOT" "$(cat out)"
    same_file OUT.MOT || fail "OUT.MOT differs"
    ;;
  batch_file_quotes)
    # The quotes a batch file puts around its names are no part of them.
    run_batch CONV.BAT '@ostrel.exe "IN.OBJ" "OUT"'
    expect_equal "dialogue" \
      "$(printf ' ENTER INPUT FN \r\nin> IN.OBJ\r\n ENTER OUTPUT FN \r\nout> OUT.MOT\r\n')" "$(cat out)"
    expect_equal "exit code" 0 "$(cat rc)"
    expect_equal "diagnostics" "" "$(cat err)"
    same_file OUT.MOT || fail "OUT.MOT differs"
    ;;
  blank_runs)
    # Blanks and tabs typed twice between the words separate them once:
    # no empty answer comes between.
    run_batch CONV.BAT "@ostrel.exe    IN $(printf '\t\t') OUT   "
    expect_equal "dialogue" \
      "$(printf ' ENTER INPUT FN \r\nin> IN.OBJ\r\n ENTER OUTPUT FN \r\nout> OUT.MOT\r\n')" "$(cat out)"
    expect_equal "exit code" 0 "$(cat rc)"
    same_file OUT.MOT || fail "OUT.MOT differs"
    ;;
  name_with_blank)
    # A quoted word is one name, blanks and all, and may be longer than a
    # typed name: here a path of 200 characters.
    mkdir "MY DIR"
    cp IN.OBJ "MY DIR/MY FILE.OBJ"
    run_piped '' "MY DIR\\MY FILE" "MY DIR\\THE OUTPUT"
    expect_equal "exit code" 0 "$(cat rc)"
    expect_equal "diagnostics" "" "$(cat err)"
    expect_equal "dialogue" \
      "$(printf ' ENTER INPUT FN \r\nin> MY DIR\\MY FILE.OBJ\r\n ENTER OUTPUT FN \r\nout> MY DIR\\THE OUTPUT.MOT\r\n')" \
      "$(cat out)"
    same_file "MY DIR/THE OUTPUT.MOT" || fail "MY DIR\\THE OUTPUT.MOT differs"
    [ ! -e MY.MOT ] && [ ! -e FILE.MOT ] || fail "a word was taken for two names"
    long=$(printf 'P%.0s' $(seq 45))
    mkdir -p "$long/$long/$long"
    long_path="$long\\$long\\$long\\$(printf 'F%.0s' $(seq 58))"
    cp IN.OBJ "${long_path//\\//}.OBJ"
    [ "${#long_path}" -eq 196 ] || fail "the long path has ${#long_path} characters"
    run_piped '' "$long_path" "$long_path"
    expect_equal "exit code of the long path" 0 "$(cat rc)"
    expect_equal "diagnostics of the long path" "" "$(cat err)"
    same_file "${long_path//\\//}.MOT" || fail "the output of 200 characters differs"
    ;;
  option_with_blank)
    # An option's word may hold a blank: the quotes of --header="BOOT 1"
    # make one word, which is no answer, so it is not refused for its
    # blank, and the run goes on to the dialogue.
    run_batch CONV.BAT '@ostrel.exe --header="BOOT 1" IN OUT'
    expect_equal "exit code" 0 "$(cat rc)"
    expect_equal "diagnostics" "" "$(cat err)"
    expect_equal "dialogue" \
      "$(printf ' ENTER INPUT FN \r\nin> IN.OBJ\r\n ENTER OUTPUT FN \r\nout> OUT.MOT\r\n')" "$(cat out)"
    [ -e OUT.MOT ] || fail "OUT.MOT was not written"
    [ ! -e 1.MOT ] && [ ! -e IN.MOT ] || fail "a word of the header was taken for a name"
    # An answer with a blank is one name, after options too.
    cp IN.OBJ "MY FILE.OBJ"
    run_batch CONV.BAT '@ostrel.exe --lf "MY FILE" OUT3'
    expect_equal "exit code" 0 "$(cat rc)"
    expect_equal "diagnostics" "" "$(cat err)"
    [ -e OUT3.MOT ] || fail "OUT3.MOT was not written"
    # A fault in the options: its message and the usage line, no dialogue.
    run_piped 'IN\rOUT2\r' --bogus IN OUT2
    expect_equal "exit code" 1 "$(cat rc)"
    expect_equal "messages" \
      "$(printf 'ostrel: unknown option "--bogus"\nusage: ostrel [OPTION]... [INPUT [OUTPUT [Y]]]; ostrel --help lists the options')" \
      "$(tr -d '\r' < err)"
    expect_equal "dialogue" "" "$(cat out)"
    [ ! -e OUT2.MOT ] || fail "OUT2.MOT was written"
    ;;
  help_slash_question)
    # /? alone is --help, as in Windows' own programs; first of other
    # words it is an answer.
    run_piped '' --help
    usage=$(cat out)
    expect_contains "usage" "usage: ostrel" "$usage"
    run_piped '' '/?'
    expect_equal "exit code" 0 "$(cat rc)"
    expect_equal "/? prints" "$usage" "$(cat out)"
    expect_equal "diagnostics" "" "$(cat err)"
    run_piped 'IN\rOUT\r' '/?' X
    expect_contains "/? among other words" "in> /?.OBJ not found" "$(cat out)"
    # Among the options it is the usage too.
    run_piped 'IN\rOUT\r' --s3 '/?'
    expect_equal "exit code of --s3 /?" 0 "$(cat rc)"
    expect_equal "--s3 /? prints" "$usage" "$(cat out)"
    # A word with a single dash is an option, which is unknown.
    run_piped 'IN\rOUT\r' -s3 IN OUT
    expect_equal "exit code of -s3" 1 "$(cat rc)"
    expect_contains "message of -s3" "ostrel: unknown option -s3 (options start with --)" "$(cat err)"
    expect_equal "dialogue of -s3" "" "$(cat out)"
    # Into a file or a pipe, as `ostrel --help > help.txt`, the usage and
    # the version are Windows text: every line ends with CR LF.
    for word in --help '/?' --version; do
      run_piped '' "$word"
      expect_equal "exit code of $word" 0 "$(cat rc)"
      [ -s out ] || fail "$word wrote nothing"
      if LC_ALL=C grep -q $'[^\r]$\|^$' out; then fail "$word: a line end without CR: $(od -c out | head)"; fi
    done
    cmp -s out <(printf 'ostrel %s\r\n' "$OSTREL_VERSION") || fail "--version: $(od -c out)"
    ;;
  not_found)
    run_piped 'NOPE IN OUT\r'
    expect_contains "dialogue" "$(printf 'in> NOPE.OBJ not found\r\nin> IN.OBJ\r\n')" "$(cat out)"
    expect_equal "exit code" 0 "$(cat rc)"
    same_file OUT.MOT || fail "OUT.MOT differs"
    ;;
  overwrite_no)
    printf 'older' > OUT.MOT
    run_piped 'NOTHER\r' IN OUT
    expect_contains "dialogue" "out> OUT.MOT overwrite? N" "$(cat out)"
    expect_equal "exit code" 0 "$(cat rc)"
    expect_equal "the older file" "older" "$(cat OUT.MOT)"
    same_file OTHER.MOT || fail "OTHER.MOT differs"
    ;;
  overwrite_yes)
    printf 'an older and longer file %.0s' $(seq 20) > OUT.MOT
    run_piped 'Y' IN OUT
    expect_contains "dialogue" "out> OUT.MOT overwrite? Y" "$(cat out)"
    expect_equal "exit code" 0 "$(cat rc)"
    same_file OUT.MOT || fail "OUT.MOT: $(od -c OUT.MOT | head)"
    ;;
  refusals)
    # A read-only file and a device are no outputs: the dialogue asks
    # again. The input read-only is read all the same.
    printf 'kept' > RO.MOT
    chmod 444 RO.MOT IN.OBJ
    run_piped 'IN RO NUL nul.txt OUT\r'
    expect_equal "exit code" 0 "$(cat rc)"
    expect_contains "dialogue" "$(printf 'out> RO.MOT\r\nout> NUL.MOT\r\nout> nul.txt\r\nout> OUT.MOT\r\n')" "$(cat out)"
    expect_equal "the read-only file" "kept" "$(cat RO.MOT)"
    same_file OUT.MOT || fail "OUT.MOT differs"
    # A missing directory is not found, and no output is made in one.
    run_piped 'NO\\IN IN NO\\OUT OUT2\r'
    expect_contains "dialogue" "in> NO\\IN.OBJ not found" "$(cat out)"
    expect_contains "dialogue" "$(printf 'out> NO\\OUT.MOT\r\nout> OUT2.MOT')" "$(cat out)"
    same_file OUT2.MOT || fail "OUT2.MOT differs"
    # The console's input ends before the dialogue is done.
    run_piped 'IN'
    expect_equal "exit code" 1 "$(cat rc)"
    expect_contains "message" "ostrel: console input ended" "$(cat err)"
    # A long line is quoted by its start; the ellipsis is three dots, as
    # the console's code page is not UTF-8.
    printf ':03010000AABBCCCB%s\r\n' "$(printf '%050d' 0)" > LONG.OBJ
    run_piped 'LONG OUT3\r'
    expect_equal "exit code" 1 "$(cat rc)"
    expect_equal "message" "$(printf 'ostrel: LONG.OBJ:1: "%040d"... after the checksum (a line of 67 characters); a record'"'"'s line holds the record alone')" "$(cat err)"
    ;;
  refused_names)
    # A name from the command line that is refused says why, and takes the
    # words after it along: none of them lands in the question asked again,
    # the run ends when the console's input does, and nothing is written.
    cp IN.OBJ OUT.OBJ
    printf 'kept' > RO.MOT
    chmod 444 RO.MOT
    for words in 'IN nodir\OUT Y|ostrel: nodir\OUT.MOT: cannot write: no such folder' \
                 'IN NUL Y|ostrel: NUL.MOT: cannot write: a device name on Windows' \
                 'IN RO Y|ostrel: RO.MOT: cannot write: read-only file' \
                 'MISSING OUT Y|'; do
      reason=${words#*|}
      # shellcheck disable=SC2086
      run_piped '' ${words%%|*}
      expect_equal "exit code of ${words%%|*}" 1 "$(cat rc)"
      expect_equal "messages of ${words%%|*}" \
        "${reason:+$reason$'\n'}ostrel: console input ended before the dialogue was done" "$(cat err)"
      [ -e Y.MOT ] && fail "${words%%|*}: Y.MOT was written"
      [ -e OUT.MOT ] && fail "${words%%|*}: OUT.MOT was written"
    done
    expect_equal "the read-only file" "kept" "$(cat RO.MOT)"
    cmp -s IN.OBJ OUT.OBJ || fail "OUT.OBJ changed"
    ;;
  cannot_write)
    # A limit on the size of files stands for a full disk. The wine server
    # runs without it, started first; the program's write then fails.
    awk 'BEGIN { for (a = 0; a < 4096; a += 16) { line = sprintf("10%04X00", a); sum = 16 + int(a / 256) + a % 256;
                   for (i = 0; i < 16; i++) { line = line "41"; sum += 65 }
                   printf ":%s%02X\r\n", line, (256 - sum % 256) % 256 } printf ":00000001FF\r\n" }' > BIG.OBJ
    "$run" cmd /c exit 0 > /dev/null 2>&1
    wineserver -p5
    (trap '' XFSZ; ulimit -f 4; printf '' | within_limit "$run" "$exe" BIG FULL > out 2> err; echo $? > rc)
    count_run
    expect_equal "exit code" 1 "$(cat rc)"
    expect_contains "message" "ostrel: FULL.MOT: cannot write: " "$(cat err)"
    ;;
  input_as_output)
    # The input named as the output, by its name or in another case, is
    # refused as any output is, and stays as it was.
    cp IN.OBJ KEPT.OBJ
    for words in 'IN IN.OBJ Y|IN.OBJ' 'IN in.obj Y|in.obj'; do
      # shellcheck disable=SC2086
      run_piped '' ${words%%|*}
      expect_equal "exit code of ${words%%|*}" 1 "$(cat rc)"
      expect_equal "messages of ${words%%|*}" \
        "ostrel: ${words#*|}: cannot write: it is the input file"$'\n'"ostrel: console input ended before the dialogue was done" \
        "$(cat err)"
      cmp -s IN.OBJ KEPT.OBJ || fail "${words%%|*}: IN.OBJ changed"
    done
    ;;
  older_output_kept)
    # A run that fails half-way leaves the older output as it was, and no
    # new file beside it; a file size limit fails the writes, as in
    # cannot_write.
    awk 'BEGIN { for (a = 0; a < 4096; a += 16) { line = sprintf("10%04X00", a); sum = 16 + int(a / 256) + a % 256;
                   for (i = 0; i < 16; i++) { line = line "41"; sum += 65 }
                   printf ":%s%02X\r\n", line, (256 - sum % 256) % 256 } printf ":00000001FF\r\n" }' > BIG.OBJ
    printf 'older' > FULL.MOT
    "$run" cmd /c exit 0 > /dev/null 2>&1
    wineserver -p5
    (trap '' XFSZ; ulimit -f 4; printf '' | "$run" "$exe" BIG FULL Y > out 2> err; echo $? > rc)
    run_count=$((run_count + 1))
    expect_equal "exit code" 1 "$(cat rc)"
    expect_contains "message" "ostrel: FULL.MOT: cannot write: " "$(cat err)"
    expect_equal "the older output" "older" "$(cat FULL.MOT)"
    expect_equal "files beside it" "" "$(ls -A | grep -i '^\.FULL')"
    # A finished run replaces it, in a folder named with a backslash too.
    mkdir sub
    printf 'older' > sub/FULL.MOT
    for name in FULL 'sub\FULL'; do
      run_piped '' IN "$name" Y
      expect_equal "exit code of $name" 0 "$(cat rc)"
    done
    same_file FULL.MOT || fail "FULL.MOT differs"
    same_file sub/FULL.MOT || fail "sub/FULL.MOT differs"
    expect_equal "files beside them" "" "$(ls -A . sub | grep -i '^\.FULL')"
    ;;
  shortened_input)
    # An input that gets shorter while the run reads it, which it maps: the
    # run fails with the error, not with an exception, and the older output
    # stays. The check has read the whole input when the output is asked
    # for: the file is cut then, before the rewriting reads it again.
    awk 'BEGIN { for (i = 0; i < 8192; i++) { a = i * 8 % 65536; b = i % 256;
                   line = sprintf("08%04X00", a); sum = 8 + int(a / 256) + a % 256 + 8 * b;
                   for (j = 0; j < 8; j++) line = line sprintf("%02X", b);
                   printf ":%s%02X\r\n", line, (256 - sum % 256) % 256 } printf ":00000001FF\r\n" }' > CUT.OBJ
    printf 'older' > CUT.MOT
    mkfifo keys
    (within_limit "$run" "$exe" < keys > out 2> err; echo $? > rc) &
    exec 7> keys
    printf 'CUT\r' >&7
    for ((i = 0; i < 600; i++)); do
      grep -q 'out> ' out && break
      sleep 0.1
    done
    truncate -s 100 CUT.OBJ
    printf 'CUT\rY' >&7
    exec 7>&-
    wait
    count_run
    expect_equal "exit code" 1 "$(cat rc)"
    expect_equal "diagnostics" "ostrel: CUT.OBJ: cannot read: the file got shorter while it was read" \
      "$(cat err)"
    expect_equal "the older output" "older" "$(cat CUT.MOT)"
    expect_equal "files beside it" "" "$(ls -A | grep -i '^\.CUT')"
    ;;
  drive_letter)
    # A drive of the test's own: wine maps drive letters to folders through
    # the links in its prefix's dosdevices/.
    mkdir -p drive
    cp IN.OBJ drive/SRC.OBJ
    "$run" cmd /c exit 0 > /dev/null 2>&1
    letter=""
    for l in q r s t u v w x; do
      if ln -s "$work/drive" "$WINEPREFIX/dosdevices/$l:" 2> /dev/null; then letter=$l; break; fi
    done
    [ -n "$letter" ] || { fail "no free drive letter"; exit 1; }
    trap 'rm -f "$WINEPREFIX/dosdevices/$letter:"; cleanup' EXIT
    upper=$(echo "$letter" | tr a-z A-Z)
    run_piped '' "$upper:SRC" "$letter:DEST"
    expect_equal "exit code" 0 "$(cat rc)"
    expect_contains "dialogue" "$(printf 'in> %s:SRC.OBJ\r\n' "$upper")" "$(cat out)"
    cmp -s drive/DEST.MOT <(expected_bytes) || fail "DEST.MOT on the drive differs"
    [ ! -e DEST.MOT ] || fail "DEST.MOT was written into the current directory"
    ;;
  console_dialogue)
    start_console
    keys I N X BSpace
    # "in> IN" shows while the X is still there: the erase may come later
    # under a busy wine, so what is waited for is the X gone.
    await_screen "in> IN"
    await_gone "INX"
    keys Enter
    await_screen "out>"
    keys O U T Enter
    close_window 0
    expect_contains "screen" "in> IN.OBJ" "$(screen)"
    expect_contains "screen" "ENTER OUTPUT FN" "$(screen)"
    expect_contains "screen" "out> OUT.MOT" "$(screen)"
    same_file OUT.MOT || fail "OUT.MOT differs"
    ;;
  console_escape_and_cursor_key)
    start_console
    # Escape abandons the dialogue, which asks again.
    keys N O Escape
    keys I N
    # Up is 0 and then 72: the 0 ends the name, and 72 is an H, the first
    # key of the output's name.
    keys Up
    await_screen "out> H"
    keys O U T Enter
    close_window 0
    expect_contains "screen" "in> NO" "$(screen)"
    expect_contains "screen" "out> HOUT.MOT" "$(screen)"
    [ "$(grep -c 'ENTER INPUT FN' <(screen))" -eq 2 ] || fail "Escape did not ask again: $(screen)"
    same_file HOUT.MOT || fail "HOUT.MOT differs"
    ;;
  console_drag)
    # A file dragged onto the exe: Explorer starts it with the file's path,
    # quoted, as its one word. The output is asked for, and the window
    # waits for a key at the end.
    mkdir "My Files"
    cp IN.OBJ "My Files/a.hex"
    dragged="Z:${work//\//\\}\\My Files\\a.hex"
    start_on_console "'$exe' '$dragged'"
    await_screen "out>"
    expect_contains "screen" "in> $dragged" "$(screen)"
    keys O U T Enter
    close_window 0
    expect_contains "screen" "out> OUT.MOT" "$(screen)"
    same_file OUT.MOT || fail "OUT.MOT differs"
    ;;
  colon_names)
    # A colon is a drive letter's only: elsewhere it would name a hidden
    # stream of a file. Refused with its reason; the prompt comes again.
    for words in 'IN DK:OUT Y|DK:OUT.MOT' 'IN OUT:S1 Y|OUT:S1.MOT' 'DK:IN OUT Y|'; do
      named=${words#*|}
      # shellcheck disable=SC2086
      run_piped '' ${words%%|*}
      expect_equal "exit code of ${words%%|*}" 1 "$(cat rc)"
      if [ -n "$named" ]; then
        expect_equal "messages of ${words%%|*}" \
          "ostrel: $named: cannot write: a colon is allowed only after a drive letter"$'\n'"ostrel: console input ended before the dialogue was done" \
          "$(cat err)"
      else
        expect_contains "messages of ${words%%|*}" \
          "ostrel: DK:IN.OBJ: cannot read: a colon is allowed only after a drive letter" "$(cat err)"
      fi
    done
    [ ! -e DK ] && [ ! -e OUT ] && [ ! -e Y.MOT ] && [ ! -e OUT.MOT ] || fail "a file was written: $(ls)"
    # Typed, the same; the next answer is taken.
    run_piped 'IN\rDK:OUT\rOUT\r'
    expect_equal "exit code of typed names" 0 "$(cat rc)"
    expect_equal "message of typed names" \
      "ostrel: DK:OUT.MOT: cannot write: a colon is allowed only after a drive letter" "$(cat err)"
    expect_contains "dialogue of typed names" "$(printf 'out> DK:OUT.MOT\r\nout> OUT.MOT\r\n')" "$(cat out)"
    same_file OUT.MOT || fail "OUT.MOT differs"
    [ ! -e DK ] || fail "a file DK was written"
    ;;
  unicode_names)
    # Names beyond the code page, as the user gave them: the look-alikes
    # beside them are left alone, in the code pages of cmd in the US (437),
    # of Windows in the West (1252), and of UTF-8 (65001). On a console, so
    # that chcp sets the page; through a pipe, the screen's bytes are UTF-8.
    other=$(printf ':0301000011223396\r\n:00000001FF\r\n')
    printf '%s' "$other" > CIN.OBJ
    cp IN.OBJ ĈIN.OBJ
    cp IN.OBJ Файл.OBJ
    cp "$exe" ostrel.exe
    for page in 437 1252 65001; do
      tmux kill-session -t "$session" 2> /dev/null  # the last page's, had it failed
      printf 'older' > OK.MOT
      rm -f ŌK.MOT 文件.MOT
      start_on_console "cmd /c 'chcp $page >nul & ostrel.exe ĈIN ŌK & ostrel.exe Файл 文件'"
      await_screen "EXIT=" || continue
      expect_contains "screen in code page $page" "EXIT=0" "$(screen)"
      same_file ŌK.MOT || fail "code page $page: ŌK.MOT differs"
      same_file 文件.MOT || fail "code page $page: 文件.MOT differs"
      expect_equal "OK.MOT in code page $page" "older" "$(cat OK.MOT)"
      [ "$(ls | grep -c '?')" -eq 0 ] || fail "code page $page: a name with ? was written: $(ls)"
      tmux kill-session -t "$session" 2> /dev/null
    done
    expect_equal "CIN.OBJ" "$other" "$(cat CIN.OBJ)"
    rm -f ŌK.MOT
    run_piped '' ĈIN ŌK
    expect_equal "exit code through a pipe" 0 "$(cat rc)"
    expect_equal "dialogue through a pipe" \
      "$(printf ' ENTER INPUT FN \r\nin> ĈIN.OBJ\r\n ENTER OUTPUT FN \r\nout> ŌK.MOT\r\n')" "$(cat out)"
    same_file ŌK.MOT || fail "ŌK.MOT differs through a pipe"
    expect_equal "OK.MOT through a pipe" "older" "$(cat OK.MOT)"
    ;;
  console_unicode_typed)
    # Names typed at the console are the characters typed, whatever the
    # code page; the console is started by cmd, which sets it.
    other=$(printf ':0301000011223396\r\n:00000001FF\r\n')
    printf '%s' "$other" > CIN.OBJ
    cp IN.OBJ ĈIN.OBJ
    cp "$exe" ostrel.exe
    for page in 437 1252 65001; do
      tmux kill-session -t "$session" 2> /dev/null  # the last page's, had it failed
      printf 'older' > OK.MOT
      rm -f ŌK.MOT Ж.MOT
      start_on_console "cmd /c 'chcp $page >nul & ostrel.exe'"
      await_screen "in>" || continue
      tmux send-keys -t "$session" -l 'ĈIN'
      keys Enter
      await_screen "out>" || continue
      # Typed and erased, a character of several bytes goes whole.
      tmux send-keys -t "$session" -l 'ŌKЖ'
      keys BSpace
      keys Enter
      await_screen "EXIT=" || continue
      expect_contains "screen in code page $page" "in> ĈIN.OBJ" "$(screen)"
      expect_contains "screen in code page $page" "EXIT=0" "$(screen)"
      same_file ŌK.MOT || fail "code page $page: ŌK.MOT differs"
      expect_equal "OK.MOT in code page $page" "older" "$(cat OK.MOT)"
      [ ! -e Ж.MOT ] && [ ! -e ŌKЖ.MOT ] || fail "code page $page: the erased character stayed"
      tmux kill-session -t "$session" 2> /dev/null
    done
    expect_equal "CIN.OBJ" "$other" "$(cat CIN.OBJ)"
    ;;
  console_ctrl_c)
    start_console
    keys I N
    keys C-c
    close_window 1
    expect_contains "screen" "===>  warning" "$(screen)"
    [ ! -e IN.MOT ] || fail "a file was written"
    ;;
  console_pause_after_error)
    # An input refused: the message stays on the screen until a key.
    printf ':0301000GAABBCCCB\r\n:00000001FF\r\n' > BAD.OBJ
    start_console BAD
    close_window 1
    expect_contains "screen" "ostrel: BAD.OBJ:1:" "$(screen)"
    [[ "$(screen)" == *"ostrel: BAD.OBJ:1:"*"Press a key"* ]] || fail "the message is not above the request: $(screen)"
    ;;
  console_batch_no_pause)
    # Started from a batch file, the program shares its console with cmd,
    # which stays: no key is asked for.
    cp "$exe" ostrel.exe
    printf '@ostrel.exe IN OUT\r\n' > RUN.BAT
    start_on_console "cmd /c RUN.BAT"
    await_screen "EXIT="
    expect_contains "screen" "EXIT=0" "$(screen)"
    expect_contains "screen" "out> OUT.MOT" "$(screen)"
    [[ "$(screen)" != *"Press a key"* ]] || fail "a key was asked for: $(screen)"
    same_file OUT.MOT || fail "OUT.MOT differs"
    ;;
  *)
    echo "no such case: $case_name" >&2
    exit 2
    ;;
esac
exit $((failures > 0))
