#!/usr/bin/env bash
# Validates a packaging file with the tool desktops and software centres use;
# a warning fails as an error does.
#   validate.sh desktop FILE.desktop
#   validate.sh metainfo FILE.metainfo.xml
#   validate.sh man PAGE.1.gz...
#   validate.sh copyright dist/debian/copyright LICENSE
set -uo pipefail
. "$(dirname "$0")/dist_test_lib.sh"

kind=$1
shift
case $kind in
    desktop)
        require_tool desktop-file-validate
        report=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate: $report"
        [ -z "$report" ] || fail "desktop-file-validate has remarks: $report"
        ;;
    metainfo)
        require_tool appstreamcli
        # --strict fails on anything above pedantic hints, infos included.
        report=$(appstreamcli validate --no-net --strict "$1" 2>&1) ||
            fail "appstreamcli validate: $report"
        echo "$report"
        ! grep -qE '^[EWI]:' <<<"$report" || fail "appstreamcli reports issues"
        grep -q 'Validation was successful' <<<"$report" || fail "appstreamcli did not succeed"
        ;;
    man)
        require_tool man
        for page in "$@"; do
            # As lintian renders it: every groff warning counts.
            warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" \
                2>&1 >/dev/null)
            [ -z "$warnings" ] || fail "$page: $warnings"
            text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
            for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
                grep -qx "$section" <<<"$text" || fail "$page has no $section section"
            done
        done
        ;;
    copyright)
        # The package grants LICENSE's terms word for word, to LICENSE's holders;
        # lintian checks the file's form.
        terms=$(awk '/^License: Expat$/ { text = 1; next }
                     text && /^ / { sub(/^ /, ""); if ($0 == ".") $0 = ""; print; next }
                     { text = 0 }' "$1")
        [ -n "$terms" ] || fail "$1 has no Expat licence text"
        diff <(sed -n '/^Permission/,$p' "$2") <(echo "$terms") ||
            fail "the Expat text of $1 differs from $2 (< $2, > $1)"
        holders=$(sed -n 's/^Copyright (c) //p' "$2")
        grep -qx "Copyright: $holders" "$1" || fail "$1 does not name $holders"
        ;;
    *)
        fail "unknown kind $kind"
        ;;
esac
