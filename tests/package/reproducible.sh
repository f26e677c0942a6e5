#!/bin/bash
# Builds the Debian package twice from one commit (HEAD unless one is named)
# and checks that the two tolvan .deb files are the same bytes. The builds
# differ in what a reproducible package must not depend on:
#   - the folder: each is unpacked from `git archive` into a folder of its
#     own name, at a different depth, below a scratch folder;
#   - the time zone: UTC, then Pacific/Kiritimati (UTC+14);
#   - the clock: the second build runs under faketime, 400 days ahead.
# Only the .deb files are compared: the .buildinfo and the .changes record
# the build's own environment and date by design. When they differ,
# diffoscope says why; its report and both files are kept in OUT_DIR.
#
# Usage: tests/package/reproducible.sh OUT_DIR [COMMIT]
# Needs git, dpkg-buildpackage (with what debian/control builds with),
# faketime and diffoscope; JOBS sets the build's parallel jobs.
set -euo pipefail

out=${1:?usage: $0 OUT_DIR [COMMIT]}
commit=$(git rev-parse --verify "${2:-HEAD}^{commit}")
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
source_tree=$(git rev-parse --show-toplevel)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-reproducible.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# build NAME FOLDER COMMAND...: unpacks the commit into NAME/FOLDER and runs
# dpkg-buildpackage there under COMMAND (an env or faketime prefix); the
# package's files land in FOLDER's parent.
build() {
  local name=$1 folder=$2
  shift 2
  local tree="$scratch/$name/$folder"
  mkdir -p "$tree"
  git -C "$source_tree" archive "$commit" | tar -x -C "$tree"
  echo "Building $commit in .../$name/$folder: $*"
  if ! (cd "$tree" && "$@" dpkg-buildpackage -b -us -uc -J"$jobs") > "$scratch/$name.log" 2>&1; then
    tail -n 40 "$scratch/$name.log" >&2
    echo "reproducible: the build in .../$name/$folder failed" >&2
    exit 1
  fi
}

build first tolvan env TZ=UTC
build second-build src/tolvan-copy env TZ=Pacific/Kiritimati faketime -f +400d

first=$(echo "$scratch"/first/tolvan_*.deb)
second=$(echo "$scratch"/second-build/src/tolvan_*.deb)
for deb in "$first" "$second"; do
  [ -f "$deb" ] || { echo "reproducible: no package $deb" >&2; exit 1; }
done
if cmp -s "$first" "$second"; then
  echo "reproducible: both builds give the same $(basename "$first"):"
  (cd "$scratch" && sha256sum first/tolvan_*.deb second-build/src/tolvan_*.deb)
  exit 0
fi

mkdir -p "$out"
cp "$first" "$out/first_$(basename "$first")"
cp "$second" "$out/second_$(basename "$second")"
echo "reproducible: the two builds' $(basename "$first") differ; diffoscope says:" >&2
diffoscope --text "$out/diffoscope.txt" "$first" "$second" || true
cat "$out/diffoscope.txt" >&2
echo "reproducible: both files and diffoscope's report are in $out/" >&2
exit 1
