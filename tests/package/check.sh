#!/usr/bin/env bash
# Checks what a user gets from outside the build: the installed tree, the manual page and the
# Debian package. Usage: check.sh install|manual|package SOURCE BUILD VERSION
# Needs a built BUILD folder; everything it writes goes to a temporary folder.
set -euo pipefail
check=$1 source=$2 build=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Files and links below $1, relative and sorted, one a line.
tree_of() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }

# `quillbrook --version` of the binary $1: this version, then the same library as the build's.
expect_version() {
  local out built
  out=$("$1" --version) || fail "$1 --version exited with $?"
  built=$("$build/quillbrook" --version | sed -n 2p)
  [[ $built =~ ^libwavpack\ [0-9] ]] || fail "the build's binary says: $built"
  [ "$out" = "quillbrook $version"$'\n'"$built" ] || fail "$1 --version printed: $out"
}

# The page rendered as text, with every warning groff and man give on stderr.
render() { MANWIDTH=80 man --warnings -l "$1" 2>"$work/warnings"; }

case $check in
install)
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  expected=$'bin/quillbrook\nshare/doc/quillbrook/README.md\nshare/man/man1/quillbrook.1'
  actual=$(tree_of "$work/prefix")
  [ "$actual" = "$expected" ] || fail $'installed tree:\n'"$actual"$'\nexpected:\n'"$expected"
  [ -x "$work/prefix/bin/quillbrook" ] || fail "bin/quillbrook is not executable"
  expect_version "$work/prefix/bin/quillbrook"
  grep -q "quillbrook $version" "$work/prefix/share/man/man1/quillbrook.1" ||
    fail "the installed manual page does not carry the version"
  ;;

manual)
  page="$build/quillbrook.1"
  text=$(render "$page") || fail "man cannot render $page: $(cat "$work/warnings")"
  [ ! -s "$work/warnings" ] || fail "man reports: $(cat "$work/warnings")"
  ! grep -q '@[A-Z_]*@' "$page" || fail "a placeholder is left in $page"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "THE DISPLAY" "THE BAD-FILE LIST" \
    "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    grep -qx "$section" <<<"$text" || fail "no section $section"
  done
  # Every variable the program reads has an entry of its own under ENVIRONMENT.
  environment=$(sed -n '/^ENVIRONMENT$/,/^[A-Z]/p' <<<"$text")
  read_vars=$(grep -rhoE 'getenv\("[A-Za-z_]+"\)' "$source/src" | sed 's/.*("\(.*\)")/\1/' | sort -u)
  [ -n "$read_vars" ] || fail "found no getenv in $source/src"
  for var in $read_vars; do
    grep -qE "^ {7}([A-Z_]+, )*$var(,| |\$)" <<<"$environment" ||
      fail "ENVIRONMENT has no entry for $var"
  done
  for status in 0 2 128+n; do
    sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text" | grep -qw "$status" ||
      fail "EXIT STATUS does not name $status"
  done
  ;;

package)
  arch=$(dpkg --print-architecture)
  (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(tail -20 "$work/cpack.log")"
  deb="$work/out/quillbrook_${version}_$arch.deb"
  [ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$work/out")"

  info=$(dpkg-deb --info "$deb")
  field() { dpkg-deb --field "$deb" "$1"; }
  [ "$(field Package)" = quillbrook ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
  [ "$(field Section)" = sound ] || fail "Section: $(field Section)"
  grep -q '^ Description: .\+' <<<"$info" || fail "no description summary"
  grep -q '^  .*WavPack' <<<"$info" || fail "no long description: $info"
  ! dpkg-deb --field "$deb" Description | grep -q '.\{81\}' || fail "a description line is too long"

  contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | LC_ALL=C sort)
  expected=$'./usr/bin/quillbrook\n./usr/share/doc/quillbrook/README.md\n./usr/share/man/man1/quillbrook.1'
  [ "$contents" = "$expected" ] || fail $'package contents:\n'"$contents"

  dpkg -x "$deb" "$work/root"
  expect_version "$work/root/usr/bin/quillbrook"

  # Depends names the package of every shared library the packaged binary loads.
  depends=$(field Depends)
  depended=$(sed 's/, /\n/g' <<<"$depends" | awk '{print $1}')
  for lib in $(ldd "$work/root/usr/bin/quillbrook" | awk '$2 == "=>" && $3 ~ /^\// {print $3}'); do
    owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "$(readlink -f "$lib")")
    owner=${owner%%: *}
    owner=${owner%%:*}
    grep -qxF -- "$owner" <<<"$depended" || fail "Depends lacks $owner ($lib): $depends"
  done
  echo "Depends: $depends"
  ;;

*) fail "unknown check $check" ;;
esac
