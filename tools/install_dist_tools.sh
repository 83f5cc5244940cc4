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
exec "$(dirname "$0")/install_missing_packages.sh" install_dist_tools.sh "${missing[@]}"
