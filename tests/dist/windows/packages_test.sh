#!/bin/bash
# The Windows packages. The zip: its file list, CR LF texts, and the same bytes
# when made again. The installer, run silently under Wine in a fresh prefix of
# its own: the files, shortcuts and registry values it installs, its
# kelvo-convert.exe converting a bitmap, and its uninstaller, run silently,
# leaving nothing of its own but the user's settings, and the entries other
# programs made for bitmaps as they were.
# packages_test.sh ZIP INSTALLER VERSION WINDOW(ON|OFF) CORPORA_DIR [LINUX_BUILD_DIR]
set -eu
zip=$1 installer=$2 version=$3 window=$4 corpora=$5 linux=${6:-}

skip() {
    echo "SKIP: $*"
    exit 77
}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

command -v wine >/dev/null || skip "wine is not installed"
command -v unzip >/dev/null || skip "unzip is not installed"
command -v x86_64-w64-mingw32-objdump >/dev/null || skip "no mingw-w64 objdump"
[ -f "$zip" ] && [ -f "$installer" ] ||
    skip "no packages at $zip and $installer (make windows-package)"

scratch=$(mktemp -d)
cleanup() {
    WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# --- The zip -------------------------------------------------------------------
folder=kelvo-$version
want="$folder/LICENSE.txt
$folder/README.txt
$folder/kelvo-convert.exe"
[ "$window" = ON ] && want="$want
$folder/kelvo.exe"
got=$(unzip -Z1 "$zip" | LC_ALL=C sort)
[ "$got" = "$(echo "$want" | LC_ALL=C sort)" ] || fail "the zip holds: $got"
unzip -q "$zip" -d "$scratch/zip"
for text in README LICENSE; do
    file=$scratch/zip/$folder/$text.txt
    lines=$(grep -c '' "$file")
    crlf=$(grep -c $'\r$' "$file")
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$text.txt: $crlf of $lines lines end in CR LF"
done
grep -q "Kelvo $version" "$scratch/zip/$folder/README.txt" || fail "README.txt does not name version $version"
# The statically linked libraries' notices travel with the programs.
for notice in "Jean-loup Gailly and Mark Adler" "Eric Biggers" "mingw-w64 project"; do
    grep -q "$notice" "$scratch/zip/$folder/LICENSE.txt" || fail "LICENSE.txt lacks the notice of $notice"
done
# Each program runs on its own: every DLL it imports comes with Windows (Wine
# has its own of others, such as zlib1.dll, so running it here proves nothing).
comes_with_windows() {
    case "$1" in
        advapi32 | bcrypt | comctl32 | comdlg32 | crypt32 | dwmapi | gdi32 | gdiplus | imm32) ;;
        kernel32 | msvcrt | ole32 | oleaut32 | shcore | shell32 | shlwapi | user32 | uxtheme) ;;
        version | winmm | ws2_32 | api-ms-win-*) ;;
        *) return 1 ;;
    esac
}
for program in "$scratch/zip/$folder"/*.exe; do
    [ "$(x86_64-w64-mingw32-objdump -f "$program" | grep -c 'file format pei-x86-64')" = 1 ] ||
        fail "$(basename "$program") is not a 64-bit Windows program"
    while read -r dll; do
        dll=$(echo "${dll%.[dD][lL][lL]}" | tr '[:upper:]' '[:lower:]')
        comes_with_windows "$dll" || fail "$(basename "$program") needs $dll.dll"
    done < <(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\tDLL Name: //p')
done
# Every entry carries one time, so that the same files make the same zip.
times=$(unzip -Z -T "$zip" | awk '/^[-d]/ {print $7}' | sort -u | wc -l)
[ "$times" = 1 ] || fail "the zip's entries carry $times different times"

# --- The installer -------------------------------------------------------------
# A prefix and a home of the test's own, and no menu entries for this desktop.
export WINEPREFIX=$scratch/prefix HOME=$scratch/home WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
wineboot --init >/dev/null 2>&1
wineserver -w

user_dir() {  # the Unix path of a folder given by a Windows environment variable
    winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')" 2>/dev/null | sed 's:/$::'
}
local_app_data=$(user_dir LOCALAPPDATA)
app_data=$(user_dir APPDATA)
install_dir=$local_app_data/Programs/Kelvo
start_menu=$app_data/Microsoft/Windows/Start\ Menu/Programs/Kelvo.lnk
send_to=$app_data/Microsoft/Windows/SendTo/Kelvo.lnk
[ -d "$local_app_data" ] && [ -d "$app_data" ] || fail "no user folders in the prefix"

reg_value() {  # KEY VALUE: the data of a value, empty when missing
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        awk -v name="$2" '$1 == name && NF >= 2 { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }'
}
reg_default() {  # KEY: its default value's data
    wine reg query "$1" /ve 2>/dev/null | tr -d '\r' |
        awk '/\(Default\)/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }'
}
key_exists() {
    wine reg query "$1" >/dev/null 2>&1
}

# What another program made for bitmaps before Kelvo came, and the user's
# settings (in %APPDATA%\Kelvo and, for a copy whose folder can be written,
# beside the program).
classes='HKCU\Software\Classes'
wine reg add "$classes\\.bmp" /ve /d Other.Bitmap /f >/dev/null
wine reg add "$classes\\.bmp\\OpenWithProgids" /v Other.Bitmap /d "" /f >/dev/null
mkdir -p "$app_data/Kelvo" "$install_dir"
printf '[option]\r\nFilter=3\r\n' >"$app_data/Kelvo/kelvo.ini"
printf '[option]\r\nFilter=2\r\n' >"$install_dir/kelvo.ini"

wine "$installer" /S
wineserver -w

installed="LICENSE.txt README.txt kelvo-convert.exe kelvo.ini uninstall.exe"
program=kelvo-convert.exe
if [ "$window" = ON ]; then
    installed="LICENSE.txt README.txt kelvo-convert.exe kelvo.exe kelvo.ini uninstall.exe"
    program=kelvo.exe
fi
got=$(cd "$install_dir" && ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ "$got" = "$installed" ] || fail "installed: $got; expected: $installed"
for name in README.txt LICENSE.txt; do
    cmp -s "$install_dir/$name" "$scratch/zip/$folder/$name" || fail "$name differs from the zip's"
done

windows_dir=$(winepath -w "$install_dir")
uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvo'
# value | data
while IFS='|' read -r value data; do
    got=$(reg_value "$uninstall" "$value")
    [ "$got" = "$data" ] || fail "$uninstall $value is '$got', expected '$data'"
done <<TABLE
DisplayName|Kelvo
DisplayVersion|$version
Publisher|The Kelvo developers
DisplayIcon|$windows_dir\\$program
InstallLocation|$windows_dir
UninstallString|"$windows_dir\\uninstall.exe"
QuietUninstallString|"$windows_dir\\uninstall.exe" /S
NoModify|0x1
NoRepair|0x1
TABLE
size=$(reg_value "$uninstall" EstimatedSize)
[[ $size =~ ^0x[0-9a-f]+$ ]] && [ $((size)) -gt 100 ] || fail "EstimatedSize is '$size' KB"

if [ "$window" = ON ]; then
    [ -f "$start_menu" ] || fail "no Start menu entry"
    [ -f "$send_to" ] || fail "no Send to entry"
    app='HKCU\Software\Classes\Applications\kelvo.exe'
    command="\"$windows_dir\\kelvo.exe\" \"%1\""
    [ "$(reg_default "$app\\shell\\open\\command")" = "$command" ] || fail "Applications open command"
    wine reg query "$app\\SupportedTypes" /v .bmp >/dev/null 2>&1 || fail "no .bmp in SupportedTypes"
    [ "$(reg_default "$classes\\Kelvo.Bitmap\\shell\\open\\command")" = "$command" ] ||
        fail "Kelvo.Bitmap open command"
    wine reg query "$classes\\.bmp\\OpenWithProgids" /v Kelvo.Bitmap >/dev/null 2>&1 ||
        fail "no Kelvo.Bitmap in .bmp's OpenWithProgids"
    key_exists "$classes\\.bmp\\OpenWithList\\kelvo.exe" || fail "no kelvo.exe in .bmp's OpenWithList"
fi
[ "$(reg_default "$classes\\.bmp")" = Other.Bitmap ] || fail ".bmp's default program changed"

# The installed kelvo-convert.exe converts a bitmap named in Japanese.
mkdir "$scratch/pictures"
cp "$corpora/bmpsuite/g/pal8.bmp" "$scratch/pictures/写真 1.bmp"
status=0
(cd "$scratch/pictures" && wine "$install_dir/kelvo-convert.exe" --verify -q "写真 1.bmp" \
    >"$scratch/convert.out" 2>&1) || status=$?
[ "$status" = 0 ] || fail "the installed kelvo-convert.exe exits $status: $(cat "$scratch/convert.out")"
if [ -x "$linux/tests/dist/png_pixels" ]; then
    cmp -s <("$linux/tests/dist/png_pixels" "$scratch/pictures/写真 1.png") \
        <("$linux/tests/dist/png_pixels" "$corpora/bmpsuite/ref/g-pal8.png") ||
        fail "the installed kelvo-convert.exe's PNG is not the picture"
else
    [ -s "$scratch/pictures/写真 1.png" ] || fail "the installed kelvo-convert.exe wrote no PNG"
fi

# --- The uninstaller -----------------------------------------------------------
# It copies itself away to delete its own file; the wait is for Wine to end.
wine "$install_dir/uninstall.exe" /S
wineserver -w

left=$(cd "$install_dir" 2>/dev/null && ls | tr '\n' ' ' | sed 's/ $//')
[ "$left" = kelvo.ini ] || fail "left in the program's folder: '$left' (only kelvo.ini may stay)"
grep -q 'Filter=2' "$install_dir/kelvo.ini" 2>/dev/null || fail "the settings beside the program changed"
grep -q 'Filter=3' "$app_data/Kelvo/kelvo.ini" || fail "the settings in %APPDATA%\\Kelvo went"
[ ! -e "$start_menu" ] || fail "the Start menu entry stayed"
[ ! -e "$send_to" ] || fail "the Send to entry stayed"
for key in "$uninstall" "$classes\\Applications\\kelvo.exe" "$classes\\Kelvo.Bitmap" \
    "$classes\\.bmp\\OpenWithList"; do
    key_exists "$key" && fail "$key stayed"
done
wine reg query "$classes\\.bmp\\OpenWithProgids" /v Kelvo.Bitmap >/dev/null 2>&1 &&
    fail "Kelvo.Bitmap stayed in .bmp's OpenWithProgids"
wine reg query "$classes\\.bmp\\OpenWithProgids" /v Other.Bitmap >/dev/null 2>&1 ||
    fail "another program's entry in .bmp's OpenWithProgids went"
[ "$(reg_default "$classes\\.bmp")" = Other.Bitmap ] || fail ".bmp's default program went"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "the zip and the installer hold and remove what they should"
