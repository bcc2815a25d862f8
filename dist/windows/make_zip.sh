#!/bin/sh
# The portable zip: one folder of the staged files, every entry with the same
# time and in the same order, and no owners or extra fields, so that the same
# files give the same zip.
# make_zip.sh STAGE_PARENT FOLDER ZIP SECONDS_SINCE_1970
set -eu
parent=$1 folder=$2 zip=$3 seconds=$4
rm -f "$zip"
cd "$parent"
export TZ=UTC LC_ALL=C
find "$folder" -exec touch -h -d "@$seconds" {} +
find "$folder" | sort | zip -q -X -D -@ "$zip"
