#!/usr/bin/env bash
# Installs the build tree into a scratch root with its install rules and checks
# the layout, then converts a bitmap with the installed kelvo-convert.
#   install_tree_test.sh CMAKE BUILD_DIR APP_ID OPEN_WITH_ID UI(ON|OFF) PNG_PIXELS
set -uo pipefail
. "$(dirname "$0")/dist_test_lib.sh"

cmake=$1 build=$2 id=$3 open_with=$4 ui=$5 pixels=$6
require_tool readelf
require_tool pngcheck

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$cmake" --install "$build" --prefix "$scratch/tree/usr" >/dev/null || fail "cmake --install failed"
check_tree "$scratch/tree" "$id" "$open_with" "$ui"
check_conversion "$scratch/tree/usr/bin/kelvo-convert" "$scratch/work" "$pixels"
echo "installed tree holds $(files_below "$scratch/tree" | wc -l) files and converts"
