#!/usr/bin/env bash
# The layer check itself: a small tree whose includes keep to the layers must
# pass, and each include planted against a rule in a copy of it must fail with
# exactly its own file, line, header and layers.
#   checker_test.sh CHECK_LAYERS WORK_DIR
set -uo pipefail
check=$1 work=$2

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# Writes file $1 of the tree in $tree: a first comment line, then lines $2...
put() {
    local file=$tree/$1
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "// fixture" "$@" >>"$file"
}

# Every kind of include the rules allow, so that a false alarm fails the clean
# run. No win32/: a layer without its folder yet.
rm -rf "$work"
tree=$work/clean
put platform/stream.h '#include <cstddef>' '// #include "app/form.h" is only a comment'
put platform/file_stream.cpp '#include "platform/stream.h"' '#include "stream.h"'
put bitmap/bitmap.h '#include "platform/stream.h"' '#include <queue>'
put png/engines/deflate.h '#  include "platform/stream.h"' '#include "png/engines/zlib_deflate.h"'
put png/engines/zlib_deflate.h '#include <zlib.h>'
put png/writer.h '#include "bitmap/bitmap.h"' '#include "png/engines/deflate.h"'
put png/writer.cpp '#include "png/writer.h"' '#include "../bitmap/bitmap.h"'
put core/convert.h '#include "png/writer.h"' '#include "png/engines/deflate.h"'
put app/form.cpp '#include <QWidget>' '#include <QtCore/QString>' '#include "core/convert.h"'
put cli/main.cpp '#include "core/convert.h"' '#include "bitmap/bitmap.h"'
put "cli/file names.cpp" '#include "core/convert.h"'
put tests/support/temp_dir.h '#include <string>'
put tests/app/form_test.cpp '#include <QApplication>' '#include "app/form.h"' \
    '#include "tests/support/temp_dir.h"'
put tests/png/writer_test.cpp '#include "png/writer.h"' '#include "tests/support/temp_dir.h"'
put fuzz/fuzz_png.cpp '#include "png/writer.h"' '#include "tests/support/temp_dir.h"'
put bench/bench_convert.cpp '#include "core/convert.h"' '#include "cli/main.h"'

output=$("$check" "$tree" 2>&1)
status=$?
echo "clean tree: $output"
[ $status -eq 0 ] || fail "the clean tree fails ($status): $output"

# The file, the include planted as its next line (a new file's second), the
# line's number, and what the report must say of them after "file:line: ".
cases=(
    'bitmap/bitmap.h|#include "png/writer.h"|4|layer bitmap may not include layer png'
    'platform/file_stream.cpp|#include "core/convert.h"|4|layer platform may not include layer core'
    'png/engines/deflate.h|#include "bitmap/bitmap.h"|4|layer png/engines may not include layer bitmap'
    'png/engines/zlib_deflate.h|#include "png/writer.h"|3|layer png/engines may not include layer png'
    'png/writer.cpp|#include "tests/support/temp_dir.h"|4|layer png may not include layer tests'
    'core/convert.h|#include "app/form.h"|4|layer core may not include layer app'
    'core/batch.cpp|#include "cli/main.h"|2|layer core may not include layer cli'
    'cli/main.cpp|#include "app/form.h"|4|layer cli may not include layer app'
    'cli/file names.cpp|#include "../app/form.h"|3|layer cli may not include layer app'
    'app/form.cpp|#include "cli/main.h"|5|layer app may not include layer cli'
    'app/form.cpp|#include "win32/window.h"|5|layer app may not include layer win32'
    'win32/window.cpp|#include "app/form.h"|2|layer win32 may not include layer app'
    'core/convert.h|#include <QObject>|4|layer core may not include Qt'
    'win32/window.cpp|#include <QtWidgets/QWidget>|2|layer win32 may not include Qt'
    'cli/main.cpp|  #  include <QtCore>|4|layer cli may not include Qt'
    'png/writer.h|#include "QString"|4|layer png may not include Qt'
    'tests/png/writer_test.cpp|#include <QImage>|4|layer tests may not include Qt'
    'tests/application/form_test.cpp|#include <QApplication>|2|layer tests may not include Qt'
    'fuzz/fuzz_png.cpp|#include <QByteArray>|4|layer fuzz may not include Qt'
    'bench/bench_convert.cpp|#include <QImage>|4|layer bench may not include Qt'
)
for case in "${cases[@]}"; do
    IFS='|' read -r file include line layers <<<"$case"
    header=$(sed 's/^ *# *include *//' <<<"$include")
    expected="$file:$line: $header: $layers"
    rm -rf "$work/planted"
    cp -a "$work/clean" "$work/planted"
    tree=$work/planted
    if [ -f "$tree/$file" ]; then
        printf '%s\n' "$include" >>"$tree/$file"
    else
        put "$file" "$include"
    fi
    report=$("$check" "$tree" 2>/dev/null)
    status=$?
    echo "planted: $report"
    [ $status -eq 1 ] || fail "$file: status $status, not 1, for $include"
    [ "$report" = "$expected" ] || fail "$file: reported
    $report
instead of
    $expected"
done

# Every crossing is reported, not only the first.
tree=$work/planted
put cli/main.cpp '#include "app/form.h"'
report=$("$check" "$tree" 2>&1 >/dev/null)
[ "$report" = "check-layers: 2 includes in 2 files cross the layers" ] ||
    fail "two crossings in two files: $report"

# A root without sources is a mistake of the caller, not a clean tree.
mkdir -p "$work/empty"
"$check" "$work/empty" >/dev/null 2>&1
status=$?
[ $status -eq 2 ] || fail "a root without sources gives status $status, not 2"

[ $failures -eq 0 ] || exit 1
echo "the clean tree passes; ${#cases[@]} planted includes fail as expected"
