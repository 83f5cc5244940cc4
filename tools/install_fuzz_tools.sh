#!/usr/bin/env bash
# Installs what the fuzz targets are built with, when it is missing: clang,
# and the libFuzzer runtime, which Debian's clang only recommends. Both come
# from Debian's archive; installing needs root.
set -euo pipefail

missing=()
if ! command -v clang++ >/dev/null 2>&1; then
  missing+=(clang libclang-rt-dev)
else
  # The runtime is there when a fuzz target links.
  probe=$(mktemp -d)
  trap 'rm -rf "$probe"' EXIT
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
  clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 ||
    missing+=(libclang-rt-dev)
fi
exec "$(dirname "$0")/install_missing_packages.sh" install_fuzz_tools.sh "${missing[@]}"
