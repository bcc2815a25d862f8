#!/usr/bin/env bash
# Checks the Debian package that `make package` built: lintian, the control
# fields, its files extracted into a scratch root and a conversion with the
# extracted kelvo-convert. With --install (root only) it is also installed with
# apt, used from the system and removed, leaving none of its files behind.
#   check_package.sh kelvo_VERSION_ARCH.deb [--install]
set -uo pipefail
. "$(dirname "$0")/dist_test_lib.sh"

deb=$(realpath "$1")
install=${2:-}
id=io.github.kelvo.Kelvo
open_with=zz-kelvo-open-with
for tool in dpkg-deb lintian pngcheck readelf; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps"
done

# Lintian: no errors, and no warning beyond those listed here with the reason
# they stay (none so far). Its infos are shown, not judged.
allowed_warnings=()
report=$(lintian --fail-on none --display-info --tag-display-limit 0 "$deb" 2>&1 |
    grep -v '^running with root privileges')
echo "lintian:"
echo "${report:-  (nothing to report)}"
! grep -q '^E: ' <<<"$report" || fail "lintian reports errors"
while read -r tag; do
    [ -z "$tag" ] && continue
    allowed=no
    for a in "${allowed_warnings[@]}"; do [ "$tag" = "$a" ] && allowed=yes; done
    [ $allowed = yes ] || fail "lintian warning $tag"
done < <(sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' <<<"$report")

# Control fields: what the package needs at run time beyond what it links.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kelvo ] || fail "the package is not called kelvo"
[ "$(field Section)" = graphics ] || fail "the section is $(field Section)"
depends=$(field Depends)
for needed in libqt6gui6 libqt6widgets6 zlib1g fonts-ipafont-gothic; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -qE '(^|, )qt6-translations-l10n( |,|$)' <<<"$(field Recommends)" ||
    fail "Recommends lacks qt6-translations-l10n"
case $(basename "$deb") in
    "kelvo_$(field Version)_$(field Architecture).deb") ;;
    *) fail "$(basename "$deb") is not named kelvo_<version>_<arch>.deb" ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The files, unpacked as dpkg would place them.
dpkg-deb -x "$deb" "$scratch/tree" || fail "dpkg-deb -x failed"
check_tree "$scratch/tree" "$id" "$open_with" ON
for entry in "$id" "$open_with"; do
    "$(dirname "$0")/validate.sh" desktop "$scratch/tree/usr/share/applications/$entry.desktop" ||
        fail "the packaged desktop entry $entry"
done
"$(dirname "$0")/validate.sh" man "$scratch"/tree/usr/share/man/man1/*.1.gz ||
    fail "the packaged manual pages"
for executable in "$scratch"/tree/usr/bin/*; do
    missing=$(ldd "$executable" | grep 'not found') && fail "$executable needs $missing"
done
check_conversion "$scratch/tree/usr/bin/kelvo-convert" "$scratch/extracted" ""
echo "extracted package: $(files_below "$scratch/tree" | wc -l) files, kelvo-convert converts"

[ "$install" = --install ] || exit 0
[ "$(id -u)" -eq 0 ] || fail "--install needs root"

# Installed by apt, which pulls in what Depends names.
if dpkg-query -W -f='${Status}' kelvo 2>/dev/null | grep -q 'install ok installed'; then
    fail "kelvo is installed already; remove it first"
fi
# A real image viewer beside it, whose desktop id (nsxiv) sorts after Kelvo's
# own, with the tools that ask for a type's default program.
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    nsxiv xdg-utils libglib2.0-bin || fail "apt-get install of the viewer failed"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" || fail "apt-get install failed"
dpkg -L kelvo | LC_ALL=C sort >"$scratch/owned"
[ "$(command -v kelvo-convert)" = /usr/bin/kelvo-convert ] || fail "kelvo-convert is not on the path"
check_conversion kelvo-convert "$scratch/installed" ""
# Offered for bitmaps, but never their opener by being installed.
if [ -x /usr/sbin/update-mime ]; then
    ! grep -q kelvo /etc/mailcap || fail "/etc/mailcap names kelvo: $(grep kelvo /etc/mailcap)"
    echo "/etc/mailcap: no kelvo entry"
fi
grep -q "^image/bmp=.*$open_with.desktop" /usr/share/applications/mimeinfo.cache ||
    fail "Kelvo is not among the programs for image/bmp"
# As a user without a chosen default sees it: the viewer opens bitmaps, and
# Kelvo is offered beside it.
(
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
    unset XDG_DATA_DIRS XDG_CONFIG_DIRS XDG_CURRENT_DESKTOP
    default=$(xdg-mime query default image/bmp)
    [ "$default" = nsxiv.desktop ] || fail "xdg-mime opens bitmaps with $default"
    gio_report=$(gio mime image/bmp)
    grep -q 'Default application for .image/bmp.: nsxiv.desktop' <<<"$gio_report" ||
        fail "gio's default for bitmaps: $gio_report"
    grep -q "^[[:space:]]*$open_with.desktop\$" <<<"$gio_report" ||
        fail "gio does not offer Kelvo for bitmaps: $gio_report"
    echo "image/bmp: opened by $default, Kelvo offered"
) || exit 1
if man -w kelvo-convert >/dev/null 2>&1; then
    man kelvo-convert 2>/dev/null | grep -q 'kelvo-convert - convert Windows bitmap files' ||
        fail "man kelvo-convert does not render the page"
else
    echo "man kelvo-convert: not checked (man-db is missing, or dpkg leaves out manual pages here)"
fi

DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kelvo || fail "apt-get remove failed"
left=()
while read -r path; do
    if [ -d "$path" ]; then
        # Folders are shared with other packages; ours must be gone.
        case $path in
            /usr/share/doc/kelvo) left+=("$path") ;;
        esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done <"$scratch/owned"
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "installed with apt, converted, removed: $(wc -l <"$scratch/owned") paths, none left"
