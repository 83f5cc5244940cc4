#!/usr/bin/env bash
# Installs the readers that the end-to-end tests load the outputs with, when
# they are missing: srecord (srec_cat, srec_info) and mspdebug, whose
# simulator loads a file into an MSP430's memory without a board; and
# strace, which holds the program at a chosen call while a test sends it a
# signal. All come from Debian's archive; installing needs root. objcopy comes with binutils,
# which the compiler already brings.
set -euo pipefail

missing=()
command -v srec_cat >/dev/null 2>&1 || missing+=(srecord)
command -v mspdebug >/dev/null 2>&1 || missing+=(mspdebug)
command -v strace >/dev/null 2>&1 || missing+=(strace)
exec "$(dirname "$0")/install_missing_packages.sh" install_test_tools.sh "${missing[@]}"
