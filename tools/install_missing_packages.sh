#!/usr/bin/env bash
# Installs the Debian packages named after the script's name, for the
# install_*_tools.sh scripts: each says which of its packages are missing.
# Usage: tools/install_missing_packages.sh WHO [PACKAGE...]
# With no package, says that all WHO wants is there. Installing needs root;
# nothing is read from standard input, as in CI.
set -euo pipefail

who=${1:?usage: tools/install_missing_packages.sh WHO [PACKAGE...]}
shift
if (($# == 0)); then
  echo "$who: all there"
  exit 0
fi
if ((EUID != 0)); then
  echo "$who: needs root to install: $*" >&2
  echo "  sudo apt-get install $*" >&2
  exit 1
fi
echo "$who: installing $*"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "$@" </dev/null
