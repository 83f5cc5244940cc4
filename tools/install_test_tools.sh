#!/usr/bin/env bash
# Installs the readers that the end-to-end tests load the outputs with, when
# they are missing: srecord (srec_cat, srec_info) and mspdebug, whose
# simulator loads a file into an MSP430's memory without a board. Both come
# from Debian's archive; installing needs root. objcopy comes with binutils,
# which the compiler already brings.
set -euo pipefail

missing=()
command -v srec_cat >/dev/null 2>&1 || missing+=(srecord)
command -v mspdebug >/dev/null 2>&1 || missing+=(mspdebug)
if ((${#missing[@]} == 0)); then
  echo "install_test_tools.sh: srec_cat and mspdebug are there"
  exit 0
fi
if ((EUID != 0)); then
  echo "install_test_tools.sh: needs root to install: ${missing[*]}" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "install_test_tools.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
