#!/usr/bin/env bash
# Installs the Debian packages that `make dist` and tools/check_dist.sh use
# and that a fresh machine may lack: lintian, zip and unzip, dpkg-dev (for
# dpkg-shlibdeps), file (which CPack asks for the binaries' kind) and
# groff-base (the man page as plain text). Only the missing ones, from
# Debian's archive; it needs root.
set -euo pipefail

wanted=(lintian zip unzip dpkg-dev file groff-base gzip)
missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  echo "install_dist_tools.sh: all there: ${wanted[*]}"
  exit 0
fi
if ((EUID != 0)); then
  echo "install_dist_tools.sh: needs root to install: ${missing[*]}" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "install_dist_tools.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
