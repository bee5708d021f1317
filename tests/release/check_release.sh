#!/usr/bin/env bash
# Checks of what is shipped, as check_release.sh CHECK SOURCE_DIR BUILD_DIR,
# where BUILD_DIR is a configured build with the program built (the version
# it was configured with is the one that the manual page and the package must
# name), and CHECK is one of
#   man-page      the manual page renders without a warning, names the
#                 version, and its example prints what the program prints;
#   install       `cmake --install` into a fresh prefix puts exactly bin/sucet
#                 and share/man/man1/sucet.1 there, both work, and
#                 `make uninstall` removes them again;
#   package       the Debian package BUILD_DIR/sucet_<version>_<arch>.deb that
#                 `make package` built: lintian finds no error and no warning
#                 in it, it is of the version, its program is hardened, and
#                 its program and manual page are the ones built;
#   reproducible  that package, built again from a clone of SOURCE_DIR in
#                 another folder, is the same byte for byte, and so is its
#                 package of debug symbols.
# Each installed program must answer typed sessions byte for byte as the
# built one does. ctest runs the first two (tests/release/CMakeLists.txt),
# `make check-package` the last two.
set -euo pipefail
mode=$1
source_dir=$2
build_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || fail "$build_dir is not a configured build"

# Runs a command and fails when it writes anything on standard error.
quiet() {
    local errors
    errors=$("$@" 2>&1 >/dev/null) || fail "$* exited with an error: $errors"
    [ -z "$errors" ] || fail "$* warned: $errors"
}

same_sessions() {
    local program=$1 typed
    [ -x "$program" ] || fail "$program is not an executable file"
    for typed in '1\n2\n3\n\n3\n\n' '3\n2\n4\n6\n1\n\n9\n\n' 'abc\n-1.5\n2\n3.5\n\n2\n' ''; do
        cmp -s <(printf "$typed" | "$build_dir/sucet") <(printf "$typed" | "$program") ||
            fail "$program answers [$typed] otherwise than $build_dir/sucet"
    done
}

# The files below a folder, one a line, by path relative to it.
files_below() {
    (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

# make, as a command of its own rather than a part of the make that runs this.
own_make() {
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make "$@"
}

page=$source_dir/doc/sucet.1
arch=$(dpkg --print-architecture)
deb_name=sucet_${version}_${arch}.deb

case $mode in
man-page)
    quiet groff -man -ww -z "$page"
    MANWIDTH=80 quiet man -l --warnings -E UTF-8 "$page"
    quiet lexgrog "$page"
    grep -q "^\.TH SUCET 1 [0-9-]* \"sucet $version\"" "$page" || fail "$page does not name version $version"
    # The example without a terminal: the command line, then what it prints.
    from_troff() { sed -e 's/\\fB//g; s/\\fP//g; s/\\(aq/'\''/g; s/\\e/\\/g; s/\\ / /g; s/\\-/-/g'; }
    command=$(sed -n 's/^\$ \(.*| sucet.*\)$/\1/p' "$page" | from_troff)
    [ -n "$command" ] || fail "$page has no example command"
    sed -n '/^\$ .*| sucet/,/^\.EE$/p' "$page" | sed '1d;$d' | from_troff >"$work/expected"
    (PATH=$build_dir:$PATH && eval "$command") >"$work/printed" </dev/null
    diff -u "$work/expected" "$work/printed" || fail "the example of $page is not what the program prints"
    ;;
install)
    # The list of what a user's `make install` put in place is kept for their
    # `make uninstall`; this check writes and removes its own.
    manifest=$build_dir/install_manifest.txt
    if [ -f "$manifest" ]; then
        cp "$manifest" "$work/manifest"
        trap 'cp "$work/manifest" "$manifest"; rm -rf "$work"' EXIT
    fi
    cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
    [ "$(files_below "$work/prefix")" = "$(printf 'bin/sucet\nshare/man/man1/sucet.1')" ] ||
        fail "installed: $(files_below "$work/prefix" | tr '\n' ' ')"
    same_sessions "$work/prefix/bin/sucet"
    cmp "$page" "$work/prefix/share/man/man1/sucet.1"
    [ "$(man -M "$work/prefix/share/man" -w sucet)" = "$work/prefix/share/man/man1/sucet.1" ] ||
        fail "man does not find the installed page"
    own_make -s -C "$source_dir" uninstall BUILD="$build_dir" >/dev/null
    [ -z "$(files_below "$work/prefix")" ] || fail "left after make uninstall: $(files_below "$work/prefix")"
    ;;
package)
    deb=$build_dir/$deb_name
    [ -f "$deb" ] || fail "no $deb (make package builds it)"
    echo "lintian $deb:"
    lintian --fail-on error,warning "$deb" || fail "lintian: errors or warnings in $deb"
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb --field "$deb" Version)"
    dpkg-deb --extract "$deb" "$work/root"
    program=$work/root/usr/bin/sucet
    same_sessions "$program"
    # Debian's hardening: a position-independent program, bound at start-up
    # and with its relocations read-only then, its stack protected. Each
    # listing is read in full before it is searched: grep -q stops reading at
    # the first match, and readelf, still writing, would then fail the
    # pipeline on a broken pipe.
    header=$(readelf -h "$program")
    dynamic=$(readelf -d "$program")
    segments=$(readelf -lW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q 'Type: *DYN (Position-Independent Executable file)' <<<"$header" ||
        fail "not position-independent: $(grep Type <<<"$header")"
    grep -q '(FLAGS) *BIND_NOW' <<<"$dynamic" || fail "not bound at start-up (no BIND_NOW)"
    grep -q GNU_RELRO <<<"$segments" || fail "no read-only relocations (no GNU_RELRO)"
    grep -q __stack_chk_fail <<<"$symbols" || fail "no stack protector"
    cmp <(zcat "$work/root/usr/share/man/man1/sucet.1.gz") "$page"
    [ "$(man -M "$work/root/usr/share/man" -w sucet)" = "$work/root/usr/share/man/man1/sucet.1.gz" ] ||
        fail "man does not find the packaged page"
    ;;
reproducible)
    [ -f "$build_dir/$deb_name" ] || fail "no $build_dir/$deb_name (make package builds it)"
    # A clone holds what is committed: the package to compare must be built
    # from that.
    [ -z "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ] ||
        fail "$source_dir has changes that are not committed, which a clone would not have"
    git clone --quiet "$source_dir" "$work/elsewhere/sucet"
    own_make -C "$work/elsewhere/sucet" package BUILD="$work/elsewhere/build" >"$work/build.log" 2>&1 ||
        fail "building the package in $work/elsewhere: $(tail -20 "$work/build.log")"
    for deb in "$build_dir/$deb_name" "$build_dir"/package/sucet-dbgsym_*.deb; do
        again=$work/elsewhere/build/${deb#"$build_dir"/}
        cmp "$deb" "$again" || fail "$deb differs when built in another folder"
        sha256sum "$deb" "$again"
    done
    ;;
*)
    fail "unknown check $mode"
    ;;
esac
echo "$mode: ok"
