#!/usr/bin/env bash
# Checks of what is shipped, run by ctest (tests/release/CMakeLists.txt) as
# check_release.sh CHECK SOURCE_DIR BUILD_DIR VERSION, where CHECK is one of
#   man-page  the manual page renders without a warning, names the version,
#             and its example prints what the program prints;
#   install   `cmake --install` into a fresh prefix puts exactly bin/sucet and
#             share/man/man1/sucet.1 there, and both work;
#   package   CPack's Debian package holds exactly usr/bin/sucet, the
#             compressed manual page and changelog, with the metadata and
#             permissions a Debian package has, and its program works.
# Each installed program must answer typed sessions byte for byte as the
# built one does.
set -euo pipefail
mode=$1
source_dir=$2
build_dir=$3
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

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

page=$source_dir/doc/sucet.1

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
    cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
    [ "$(files_below "$work/prefix")" = "$(printf 'bin/sucet\nshare/man/man1/sucet.1')" ] ||
        fail "installed: $(files_below "$work/prefix" | tr '\n' ' ')"
    same_sessions "$work/prefix/bin/sucet"
    cmp "$page" "$work/prefix/share/man/man1/sucet.1"
    [ "$(man -M "$work/prefix/share/man" -w sucet)" = "$work/prefix/share/man/man1/sucet.1" ] ||
        fail "man does not find the installed page"
    ;;
package)
    # What `make package` runs, into a folder of its own.
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
        cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
        fail "cpack: $(cat "$work/cpack.log")"
    deb=$work/sucet_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "no $deb; made: $(ls "$work")"

    field() { dpkg-deb --field "$deb" "$1"; }
    [ "$(field Package)" = sucet ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
    [ "$(field Section)" = utils ] || fail "Section: $(field Section)"
    [ -n "$(field Maintainer)" ] || fail "no Maintainer"
    [ "$(field Description | wc -l)" -gt 1 ] || fail "no long Description"
    # dpkg-shlibdeps found the libraries the program links to.
    field Depends | grep -q '^libc6 (>= [0-9.]*)' || fail "Depends: $(field Depends)"

    dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }' >"$work/contents"
    awk '$1 !~ /^d/' "$work/contents" >"$work/files"
    diff -u - "$work/files" <<'LIST' || fail "the package holds other files"
-rwxr-xr-x root/root ./usr/bin/sucet
-rw-r--r-- root/root ./usr/share/doc/sucet/changelog.gz
-rw-r--r-- root/root ./usr/share/man/man1/sucet.1.gz
LIST
    ! awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" || $2 != "root/root"' "$work/contents" | grep . ||
        fail "folders of other permissions or owners"

    dpkg-deb --extract "$deb" "$work/root"
    same_sessions "$work/root/usr/bin/sucet"
    file "$work/root/usr/bin/sucet" | grep -q ', stripped' || fail "the program is not stripped"
    # Debian's form of documentation: gzip -9n, the same text byte for byte.
    cmp <(gzip -9n -c "$page") "$work/root/usr/share/man/man1/sucet.1.gz"
    cmp <(gzip -9n -c "$source_dir/packaging/changelog") "$work/root/usr/share/doc/sucet/changelog.gz"
    [ "$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version)" = "$version" ] ||
        fail "the changelog's latest entry is not version $version"
    ;;
*)
    fail "unknown check $mode"
    ;;
esac
echo "$mode: ok"
