#!/usr/bin/env bash
# Makes the release files in dist/ (what `make dist` runs):
#   ostrel-x.y.z.tar.gz       the source as committed, by git archive
#   ostrel_x.y.z-1_amd64.deb  the Debian package, by CPack, from build-dist/
#   ostrel-x.y.z-win64.zip    ostrel.exe from `make windows`, with the README
#                             and the changes for Windows users
#                             (packaging/windows/README.txt, CHANGELOG.txt),
#                             the licence and the man page as CR LF text
#   SHA256SUMS                the sums of those files
# The version is the one CMakeLists.txt gives the project. JOBS, as make
# passes it, is the number of jobs of the build made here.
# Usage: tools/make_dist.sh [DIST_DIR [DIST_BUILD_DIR [WINDOWS_EXE]]]
set -euo pipefail
cd "$(dirname "$0")/.."

dist=${1:-dist}
build=${2:-build-dist}
windows_exe=${3:-build-windows/ostrel.exe}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

version=$(sed -n 's/^project(ostrel VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "make_dist.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
echo "make_dist.sh: ostrel $version into $dist/"

# Both changelogs have the version's dated section before anything is
# built: CHANGELOG.md's "## x.y.z - YYYY-MM-DD", which the Debian package
# takes its date from, and the Windows one's "x.y.z - YYYY-MM-DD".
release_heading=$(grep -x "## ${version//./\\.} - [0-9]\{4\}-[0-9][0-9]-[0-9][0-9]" CHANGELOG.md) ||
  { echo "make_dist.sh: CHANGELOG.md has no heading \"## $version - YYYY-MM-DD\"" >&2; exit 1; }
grep -qxF "${release_heading#\#\# }" packaging/windows/CHANGELOG.txt ||
  { echo "make_dist.sh: packaging/windows/CHANGELOG.txt has no heading \"${release_heading#\#\# }\"" >&2; exit 1; }

rm -rf "$dist"
mkdir -p "$dist"

# The source archive: the last commit, not the work tree.
git rev-parse --git-dir >/dev/null 2>&1 ||
  { echo "make_dist.sh: the source archive is made by git archive, which needs the git repository" >&2; exit 1; }
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "make_dist.sh: warning: the work tree has changes that are not committed; the source archive leaves them out" >&2
fi
git archive --format=tar --prefix="ostrel-$version/" HEAD | gzip -9n > "$dist/ostrel-$version.tar.gz"

# The Debian package: a build of its own, configured for Debian's layout,
# with the hardening flags Debian builds its packages with (all of them:
# bindnow is not among the defaults). CMake has no CPPFLAGS of its own, so
# they join the compiler's. Given on the command line, not in the
# environment, so that a build folder configured before takes them too.
deb_flag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF -DOSTREL_BENCH=OFF \
  -DOSTREL_DEB=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(deb_flag CPPFLAGS) $(deb_flag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(deb_flag LDFLAGS)" > "$build/configure.log" ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$PWD/packages")
mv "$build/packages/ostrel_${version}-1_amd64.deb" "$dist/"

# The Windows zip, when there is an exe to pack (`make windows` builds it).
if [[ -f $windows_exe ]]; then
  zip_dir="$build/zip"
  rm -rf "$zip_dir"
  mkdir -p "$zip_dir"
  crlf() { sed -e 's/\r$//' -e 's/$/\r/'; }
  cp "$windows_exe" "$zip_dir/ostrel.exe"
  # A README of its own: the project's README and docs/ speak of make
  # targets and the source's scripts, which a user of the exe has not got.
  crlf < packaging/windows/README.txt > "$zip_dir/README.txt"
  crlf < LICENSE > "$zip_dir/LICENSE.txt"
  # The changes as a Windows user sees them, kept by hand beside
  # CHANGELOG.md: plain text, without the POSIX build's changes.
  crlf < packaging/windows/CHANGELOG.txt > "$zip_dir/CHANGELOG.txt"
  # The man page as plain text: no bold, underline or escape sequences, and
  # no hyphenation, which would put U+2010 into the words it breaks.
  groff -man -T utf8 -rHY=0 -P -cbou "$build/ostrel.1" | crlf > "$zip_dir/ostrel.txt"
  (cd "$zip_dir" && zip -q -X -9 "../ostrel-$version-win64.zip" ostrel.exe README.txt LICENSE.txt CHANGELOG.txt ostrel.txt)
  mv "$build/ostrel-$version-win64.zip" "$dist/"
else
  echo "make_dist.sh: no $windows_exe, so no Windows zip (make windows builds it)" >&2
fi

(cd "$dist" && sha256sum -- * > SHA256SUMS)
ls -l "$dist"
