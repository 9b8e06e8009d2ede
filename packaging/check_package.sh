#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Debian package, unpacks it into a clean root and checks that the desktop finds everything where it
# looks, that the installed desktop entry and metainfo validate, that the package declares what the player and the
# buttons' symbols need, that lintian accepts it, and that the installed binary is hardened.
#
# Usage: check_package.sh <build-dir> <source-dir> <app-id> <version> <icon-size>...
set -euo pipefail
build=$1 source=$2 id=$3 version=$4
shift 4
sizes=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A private output folder keeps this run apart from any other packaging of the same build.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack -G DEB"
    exit 1
fi
deb="$work/out/lyrandel_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    ls -l "$work/out"
    echo "FAIL: no package at $deb"
    exit 1
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"

apps=usr/share/applications/$id.desktop
metainfo=usr/share/metainfo/$id.metainfo.xml
doc=usr/share/doc/lyrandel
man=usr/share/man/man1/lyrandel.1.gz
expected=(usr/bin/lyrandel "$apps" "$metainfo" "usr/share/icons/hicolor/scalable/apps/$id.svg"
    "$doc/changelog.gz" "$doc/copyright" "$man")
[ "$("$source/scripts/list-packages" -n)" = debian12 ] || expected+=(usr/share/lintian/overrides/lyrandel)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done

# Exactly these files: nothing missing, and no build tool, library or header slipped in.
(cd "$root" && find . -type f -printf '%P\n' | sort) >"$work/actual"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/actual"; then
    fail "the package's files differ from the expected layout (- missing, + unexpected)"
fi

[ -x "$root/usr/bin/lyrandel" ] || fail "usr/bin/lyrandel is not executable"
kind=$(file -b "$root/usr/bin/lyrandel")
[[ "$kind" == ELF*executable* ]] || fail "usr/bin/lyrandel: $kind"

svg="$root/usr/share/icons/hicolor/scalable/apps/$id.svg"
if [ -f "$svg" ]; then
    kind=$(file -b "$svg")
    [[ "$kind" == SVG* ]] || fail "$svg: $kind"
fi
for size in "${sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || continue
    kind=$(file -b "$png")
    [[ "$kind" == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] || fail "$png: $kind"
done

if [ -f "$root/$apps" ]; then
    desktop-file-validate "$root/$apps" || fail "desktop-file-validate $apps"
    key() { sed -n "s/^$1=//p" "$root/$apps"; }
    [ "$(key Exec)" = lyrandel ] || fail "Exec is '$(key Exec)', not the bare lyrandel"
    [ "$(key Icon)" = "$id" ] || fail "Icon is '$(key Icon)', not $id"
    # The program opens no file named on its command line, so the entry must not offer to open any.
    if grep -q '^MimeType=' "$root/$apps"; then fail "the desktop entry claims file types: $(key MimeType)"; fi
fi

# appstreamcli validate, which fails on any warning. The one warning taken: AppStream 1.0 (Debian 13) asks for a
# homepage (url-homepage-missing), and the project has none to name.
appstream_valid() {
    local output status=0
    output=$(appstreamcli "$@" 2>&1) || status=$?
    echo "$output"
    [ "$status" -eq 0 ] && return 0
    grep -q '^ *W: .*: url-homepage-missing$' <<<"$output" &&
        ! grep '^ *[EW]: ' <<<"$output" | grep -vq ': url-homepage-missing$'
}
if [ -f "$root/$metainfo" ]; then
    appstream_valid validate --no-net "$root/$metainfo" || fail "appstreamcli validate $metainfo"
    # The tree check also ties the metainfo to the desktop entry it launches.
    appstream_valid validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
    grep -q "<id>$id</id>" "$root/$metainfo" || fail "metainfo id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/$metainfo" ||
        fail "metainfo does not launch $id.desktop"
    grep -q "<release version=\"$version\"" "$root/$metainfo" || fail "metainfo has no release $version"
    # The project has no web site, so the metainfo names no homepage and no screenshot location.
    if grep -q '://' "$root/$metainfo"; then fail "metainfo names a web location: $(grep '://' "$root/$metainfo")"; fi
    grep -q '<description>' "$root/$metainfo" || fail "metainfo has no description"
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$root/$metainfo" ||
        fail "metainfo has no project_license GPL-3.0-or-later"
    grep -q '<metadata_license>CC0-1.0</metadata_license>' "$root/$metainfo" ||
        fail "metainfo has no metadata_license CC0-1.0"
    if grep -q '<mediatype>' "$root/$metainfo"; then fail "metainfo provides a media type the program does not open"; fi
fi

# The changelog is a Debian changelog of this version, compressed without a name or time stamp (gzip -n), so that
# two builds give the same bytes.
if [ -f "$root/$doc/changelog.gz" ]; then
    header=$(od -An -tx1 -N8 "$root/$doc/changelog.gz" | tr -d ' ')
    [ "$header" = 1f8b080000000000 ] || fail "changelog.gz carries a name or time stamp (header $header)"
    zcat "$root/$doc/changelog.gz" >"$work/changelog"
    [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
        fail "the changelog's latest version is not $version"
fi
if [ -f "$root/$doc/copyright" ]; then
    head -1 "$root/$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not in the machine-readable (DEP-5) format"
fi
if [ -f "$root/$man" ]; then
    header=$(od -An -tx1 -N8 "$root/$man" | tr -d ' ')
    [ "$header" = 1f8b080000000000 ] || fail "lyrandel.1.gz carries a name or time stamp (header $header)"
    # Renders without a warning, and its NAME section gives whatis its line.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/$man" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "lyrandel.1: $warnings"
    lexgrog "$root/$man" | grep -q '"lyrandel - ' || fail "lyrandel.1 has no NAME line for whatis"
fi

# Declared relations, as names without their version constraints.
field() { dpkg-deb -f "$deb" "$1" | tr ',|' '\n\n' | sed 's/(.*//; s/:.*//; s/[[:space:]]//g' | sed '/^$/d'; }
dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = lyrandel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(field Depends)
# The Qt libraries the executable links, found by dpkg-shlibdeps (Debian 13 names them with the t64 suffix of its
# 64-bit time ABI), and the packages that scripts/debian-packages.txt tags for each relation on this release.
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libqt6multimediawidgets6 libqt6svg6; do
    grep -qx "${lib}\(t64\)\?" <<<"$depends" || fail "Depends lacks $lib"
done
for relation in depends recommends suggests; do
    declared=$(field "${relation^}")
    for pkg in $("$source/scripts/list-packages" -r "$relation" debian-packages.txt); do
        grep -qx "$pkg" <<<"$declared" || fail "${relation^} lacks $pkg"
    done
done

# Every name must be a real package that apt can satisfy here, where the build's own packages are installed. With
# --reinstall apt plans the installation also where this version of the package is installed already.
if ! apt-get install --simulate --reinstall --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    ! grep -q '^Inst lyrandel ' "$work/apt.log"; then
    cat "$work/apt.log"
    fail "apt cannot install the package's dependencies"
fi

# A font with every symbol the buttons show (▶ ⏸ ⏹ ◀) must come from a package the package depends on.
symbol_fonts=$(fc-list ':charset=25b6 23f8 23f9 25c0' file | sed 's/: *$//')
font_ok=''
while read -r font; do
    [ -n "$font" ] || continue
    owner=$(dpkg -S "$font" 2>/dev/null | sed 's/:.*//; s/,.*//') || continue
    grep -qx "$owner" <<<"$depends" && font_ok="$font ($owner)"
done <<<"$symbol_fonts"
[ -n "$font_ok" ] || fail "no font with U+25B6 U+23F8 U+23F9 U+25C0 comes from a dependency (found: ${symbol_fonts:-none})"

# lintian at Debian's default profile: no error and no warning.
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian"
fi

# The installed binary, hardened as Debian's packages are, in the builds that get the hardening flags (Release; not
# the sanitizer builds). Three of hardening-check's findings are not asked for. Control-flow protection (IBT/SHSTK):
# Debian's C start files lack that property, on 12 and 13, so no program linked there has it, Debian's own included.
# Branch protection (BTI, PAC), which Debian 13's hardening-check asks for: it exists on AArch64 only. Fortify:
# hardening-check looks for the checked __*_chk calls, which the compiler emits only where it knows the size of the
# buffer; the program's few libc calls (memmove, strlen, ...) work on Qt's and the standard library's buffers, so it
# reports "only unprotected functions" although every source is compiled fortified, which the build's compile
# commands show instead.
if [ "${LYRANDEL_HARDENED:-}" = 1 ]; then
    skips=(--nocfprotection --nofortify)
    options=$(hardening-check --help 2>&1 || true) # it exits with 1 after its help
    if [ "$(dpkg --print-architecture)" != arm64 ] && [[ "$options" == *--nobranchprotection* ]]; then
        skips+=(--nobranchprotection)
    fi
    hardening-check "${skips[@]}" "$root/usr/bin/lyrandel" || fail "hardening-check usr/bin/lyrandel"
    unfortified=$(python3 "$source/packaging/unhardened_sources.py" "$build/compile_commands.json" "$source")
    [ -z "$unfortified" ] || fail "compiled without the fortify or stack protector flags: $unfortified"
else
    echo "hardening not checked: not a hardened Release build"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package $(basename "$deb"): layout, validators, dependencies, lintian and hardening as expected; symbols from $font_ok"
