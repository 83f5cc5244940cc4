#!/usr/bin/env bash
# Checks the release files that `make dist` left in dist/, each as a user
# would take it, in temporary folders; nothing is installed:
#   the sums in SHA256SUMS;
#   the source archive unpacked holds docs/, builds and passes `make test`,
#     without git;
#   the Debian package extracted with dpkg-deb -x: its ostrel prints the
#     version and converts the bundled example into examples/DEMO.MOT, its
#     man page carries the version; lintian finds no error in it, and no
#     hardening flag of Debian's missing;
#   the Windows zip unzipped: its text files have CR LF line ends; its
#     README.txt, the one for Windows users, is plain ASCII and names no
#     .md page, make target or script of the source; its CHANGELOG.txt,
#     the changes for Windows users, is plain ASCII without Markdown, names
#     no file of the source and nothing of the POSIX build, and has a
#     section for each version of CHANGELOG.md, dated alike; its
#     ostrel.exe has no debug sections and carries the version resource,
#     and run under wine, as the Windows build runs its tests
#     (WINDOWS_DIR/wine_run.sh), it converts the bundled example the same
#     way.
# The zip is checked only once there is one and wine is installed; with
# REQUIRE_WINDOWS_ZIP=1 a missing zip or wine fails the check instead.
# Usage: tools/check_dist.sh [DIST_DIR]   (WINDOWS_DIR defaults to build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."

dist=$(realpath "${1:-dist}")
require_windows_zip=${REQUIRE_WINDOWS_ZIP:-0}
version=$(sed -n 's/^project(ostrel VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
tarball=$dist/ostrel-$version.tar.gz
deb=$dist/ostrel_${version}-1_amd64.deb
zip=$dist/ostrel-$version-win64.zip
expected=$PWD/examples/DEMO.MOT
wine_run=${WINDOWS_DIR:-build-windows}/wine_run.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The test of a read-only input runs the program as nobody, who must reach it.
chmod 755 "$work"

fail() { echo "check_dist.sh: FAILED: $*" >&2; exit 1; }
step() { echo "--- check_dist.sh: $*"; }

# Converts the bundled example with PROGRAM... in a folder of its own and
# compares the output with examples/DEMO.MOT.
converts_example() {
  local name=$1; shift
  local run=$work/run-$name
  mkdir -p "$run"
  cp examples/DEMO.OBJ "$run/"
  (cd "$run" && "$@" DEMO DEMO </dev/null) || fail "$name: the conversion of the bundled example ended with $?"
  cmp "$run/DEMO.MOT" "$expected" || fail "$name: the bundled example's output differs from examples/DEMO.MOT"
}

step "the sums"
packed=("$tarball" "$deb")
[[ -f $zip ]] && packed+=("$zip")
for file in "${packed[@]}"; do
  [[ -f $file ]] || fail "$file is missing; run make dist"
  grep -q "  ${file##*/}\$" "$dist/SHA256SUMS" || fail "SHA256SUMS has no sum for ${file##*/}"
done
(cd "$dist" && sha256sum --strict -c SHA256SUMS) || fail "a sum in SHA256SUMS does not match"

step "the source archive builds and passes make test"
tar -xzf "$tarball" -C "$work"
source_dir=$work/ostrel-$version
[[ -d $source_dir ]] || fail "the source archive has no folder ostrel-$version/"
[[ ! -e $source_dir/.git ]] || fail "the source archive holds .git"
for page in docs/*.md; do
  [[ -f $source_dir/$page ]] || fail "the source archive has no $page"
done
# GIT_DIR pointing nowhere: a build or test that asked git would fail.
(cd "$source_dir" && GIT_DIR=/nonexistent GIT_CEILING_DIRECTORIES=$work make test) ||
  fail "make test in the unpacked source archive"

step "the Debian package"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
mkdir -p "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
program=$work/deb/usr/bin/ostrel
[[ -x $program ]] || fail "the package has no /usr/bin/ostrel"
[[ $("$program" --version) == "ostrel $version" ]] || fail "the package's ostrel --version: $("$program" --version)"
converts_example deb "$program"
man_page=$work/deb/usr/share/man/man1/ostrel.1.gz
[[ -f $man_page ]] || fail "the package has no /usr/share/man/man1/ostrel.1.gz"
head -n 1 <<< "$(gzip -dc "$man_page")" | grep -qF "\"ostrel $version\"" ||
  fail "the man page's header does not carry the version $version"
[[ -f $work/deb/usr/share/doc/ostrel/copyright ]] || fail "the package has no copyright file"

step "lintian on the Debian package"
command -v lintian >/dev/null || fail "lintian is not installed (tools/install_dist_tools.sh installs it)"
# Info and pedantic tags shown too; only errors fail (the warnings that do
# not apply are overridden in packaging/lintian-overrides, each with its
# reason), and the tags of a binary built without Debian's hardening flags.
lintian --display-info --pedantic --fail-on error "$deb" | tee "$work/lintian.log" ||
  fail "lintian reports errors in $deb"
# A hint's own line, not a note about its override.
for tag in hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro; do
  if grep -qE -- "^[A-Z]: ostrel: $tag( |\$)" "$work/lintian.log"; then fail "lintian: $tag: the package's ostrel lacks a hardening flag"; fi
done
# hardening-no-fortify-functions is overridden, as lintian does not count
# every fortified import (a build may import __memcpy_chk alone), so one
# is looked for here: a __*_chk function, made only under _FORTIFY_SOURCE;
# and the binding at start that -z now asks for. The override goes unused
# when lintian finds one it counts, which is no fault.
# Each tool's output is read whole before it is searched: a grep -q that
# stops at the first match would end the tool with SIGPIPE, which
# pipefail takes for a failure.
grep -q ' UND __[a-z0-9_]*_chk\b' <<< "$(readelf --dyn-syms -W "$program")" ||
  fail "the package's ostrel imports no fortified function: it was built without _FORTIFY_SOURCE"
grep -q 'BIND_NOW' <<< "$(readelf -d "$program")" || fail "the package's ostrel is not linked with -z now"

step "the Windows zip"
if [[ ! -f $zip ]]; then
  [[ $require_windows_zip == 1 ]] && fail "$zip is missing"
  echo "check_dist.sh: SKIPPED the Windows zip: dist/ has none (make windows builds its exe)"
else
  mkdir -p "$work/zip"
  unzip -q "$zip" -d "$work/zip"
  exe=$work/zip/ostrel.exe
  [[ -f $exe ]] || fail "the zip has no ostrel.exe"
  for file in README.txt LICENSE.txt CHANGELOG.txt ostrel.txt; do
    [[ -f $work/zip/$file ]] || fail "the zip has no $file"
    if LC_ALL=C grep -q $'[^\r]$\|^$' "$work/zip/$file"; then fail "the zip's $file has a line end without CR"; fi
  done
  [[ ! -e $work/zip/docs ]] || fail "the zip holds docs/, pages written for the source's users"
  readme=$work/zip/README.txt
  if LC_ALL=C grep -q $'[^\r -~]' "$readme"; then fail "the zip's README.txt is not plain ASCII"; fi
  for word in .md 'make ' tools/; do
    if grep -qF -- "$word" "$readme"; then fail "the zip's README.txt names \"$word\": $(grep -F -- "$word" "$readme")"; fi
  done
  changes=$work/zip/CHANGELOG.txt
  if LC_ALL=C grep -q $'[^\r -~]' "$changes"; then fail "the zip's CHANGELOG.txt is not plain ASCII"; fi
  # Markdown's marks, the source's files, and what only the POSIX build has.
  for word in '`' '**' '](' .md CMakeLists docs/ tools/ src/ POSIX Linux /dev/ FIFO SIG; do
    if grep -qF -- "$word" "$changes"; then fail "the zip's CHANGELOG.txt has \"$word\": $(grep -F -- "$word" "$changes")"; fi
  done
  if grep -q '^#' "$changes"; then fail "the zip's CHANGELOG.txt has a Markdown heading: $(grep '^#' "$changes")"; fi
  # Kept by hand beside CHANGELOG.md: each release's "## x.y.z - DATE"
  # there is "x.y.z - DATE" here.
  grep -q "^## $version - " CHANGELOG.md || fail "CHANGELOG.md has no heading \"## $version - YYYY-MM-DD\""
  while read -r release; do
    grep -qxF "$release"$'\r' "$changes" || fail "the zip's CHANGELOG.txt has no section \"$release\""
  done < <(sed -n 's/^## \([0-9][0-9.]* - [0-9-]*\)$/\1/p' CHANGELOG.md)
  objdump=x86_64-w64-mingw32-objdump
  command -v $objdump >/dev/null || fail "$objdump is not installed (tools/install_windows_tools.sh installs it)"
  if grep -q ' \.debug_' <<< "$($objdump -h "$exe")"; then fail "the zip's ostrel.exe is not stripped: it has debug sections"; fi
  # The resource's strings are UTF-16: each name, then its value.
  resource=$(strings -el "$exe")
  for field in FileVersion ProductVersion; do
    grep -A1 -x "$field" <<< "$resource" | tail -n 1 | grep -qx "$version" ||
      fail "the zip's ostrel.exe has no $field $version in its version resource"
  done
  grep -A1 -x ProductName <<< "$resource" | tail -n 1 | grep -qx ostrel ||
    fail "the zip's ostrel.exe has no ProductName ostrel in its version resource"
  copyright=$(grep -m1 '^Copyright ' LICENSE)
  grep -A1 -x LegalCopyright <<< "$resource" | tail -n 1 | grep -qxF "$copyright" ||
    fail "the zip's ostrel.exe has no LegalCopyright \"$copyright\" in its version resource"
  if LC_ALL=C grep -q $'\033\|\b' "$work/zip/ostrel.txt"; then fail "the zip's man page is not plain text"; fi
  grep -qF "ostrel $version" "$work/zip/ostrel.txt" || fail "the zip's man page does not carry the version"
  if ! command -v wine >/dev/null || [[ ! -x $wine_run ]]; then
    [[ $require_windows_zip == 1 ]] && fail "wine is not installed, or there is no $wine_run (make windows makes it)"
    echo "check_dist.sh: SKIPPED running the zip's ostrel.exe: no wine, or no $wine_run"
  else
    converts_example zip "$(realpath "$wine_run")" "$work/zip/ostrel.exe"
  fi
fi

echo "check_dist.sh: the release files of ostrel $version are as they should be"
