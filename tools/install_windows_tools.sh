#!/bin/sh
# Installs the Windows cross compiler (posix thread model, so that
# std::thread works) and wine, when they are missing. Needs root or sudo.
set -eu

need=""
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need="$need g++-mingw-w64-x86-64-posix"
command -v wine >/dev/null 2>&1 || need="$need wine"
# The dialogue on a console is tested on a pseudo-terminal of tmux.
command -v tmux >/dev/null 2>&1 || need="$need tmux"
if ! command -v wine64 >/dev/null 2>&1 && [ ! -x /usr/lib/wine/wine64 ]; then
  need="$need wine64"
fi
if [ -z "$need" ]; then
  echo "install_windows_tools: the cross compiler and wine are there"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install_windows_tools: installing$need"
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $need
