#!/usr/bin/env bash
# scripts/run-fuzzers and scripts/fuzz-campaign around a stand-in fuzz target:
# a seed folder whose name holds a space reaches the target whole, a failing
# target fails the run, and a run that ends any way, Ctrl+C and TERM included,
# leaves no scratch folder and no target running, and ends with the status its
# ending calls for.
#   fuzz_scripts_test.sh SCRIPTS_DIR FAKE_FUZZER WORK_DIR
set -uo pipefail
# Each script under test in a process group of its own, as a terminal starts
# it, so that Ctrl+C can be sent to the group.
set -m
scripts=$1 fake=$2 work=$3

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$work"
build="$work/build dir"
target=$build/fuzz/fuzz_fake
seed_dirs=$work/seeds
mkdir -p "$build/fuzz" "$seed_dirs/with space" "$seed_dirs/plain" "$work/tmp" "$work/args"
cp "$fake" "$target"
printf '%s\n' "$seed_dirs/with space" "$seed_dirs/missing" "$seed_dirs/plain" >"$target.seeds"
echo '"BM"' >"$target.dict"
mkfifo "$work/started"
# Read and written here, so that the pipe stays open between the targets' lines.
exec 3<>"$work/started"
# Scratch folders the scripts make land here; each run must leave it empty.
export TMPDIR=$work/tmp

# The part both scripts source: existing folders, whole, in their order.
(
    . "$scripts/fuzz-target-inputs"
    [ "${#seeds[@]}" -eq 2 ] && [ "${seeds[0]}" = "$seed_dirs/with space" ] &&
        [ "${seeds[1]}" = "$seed_dirs/plain" ] || exit 1
    [ "${options[*]}" = "-dict=$target.dict" ] || exit 1
) || fail "fuzz-target-inputs read $target.seeds wrongly"

# script | the target's behaviour | how the run ends: by itself, TERM to the
# script alone (kill PID), INT to its process group (Ctrl+C) | status expected
cases=(
    'run-fuzzers   pass  itself 0'
    'run-fuzzers   fail  itself 1'
    'run-fuzzers   hang  TERM   143'
    'run-fuzzers   hang  INT    130'
    'fuzz-campaign pass  itself 0'
    'fuzz-campaign fail  itself 1'
    'fuzz-campaign hang  TERM   143'
    'fuzz-campaign hang  INT    130'
)
for case in "${cases[@]}"; do
    read -r script mode ending expected <<<"$case"
    label="$script, target $mode, ending $ending"
    rm -rf "$work/campaign" "$work/args"/*
    case $script in
        run-fuzzers) starts=1 command=("$scripts/run-fuzzers" "$build" 5) ;;
        fuzz-campaign)
            starts=2 command=("$scripts/fuzz-campaign" "$target" 10 "$work/campaign/corpus" 2) ;;
    esac
    FAKE_FUZZER=$mode FAKE_FUZZER_STARTED=$work/started FAKE_FUZZER_ARGS=$work/args \
        "${command[@]}" >"$work/output" 2>&1 &
    runner=$!
    # Waits for the targets to start; a script that never starts them hangs
    # here until ctest's timeout fails the test.
    pids=()
    for ((i = 0; i < starts; ++i)); do
        IFS=$'\t' read -r -u 3 pid _ && pids+=("$pid")
    done
    case $ending in
        TERM) kill -TERM "$runner" ;;
        INT) kill -INT -- "-$runner" ;;
    esac
    wait "$runner" 2>/dev/null  # not the job's "Terminated" notice of set -m
    status=$?
    sed "s/^/    /" "$work/output"

    [ $status -eq "$expected" ] || fail "$label: status $status, not $expected"
    for pid in "${pids[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then
            fail "$label: the target $pid still runs"
            kill "$pid"
        fi
    done
    left=$(ls -A "$TMPDIR")
    [ -z "$left" ] || fail "$label: left in the scratch folder: $left"
    rm -rf "${TMPDIR:?}"/*
    for pid in "${pids[@]}"; do
        args=$work/args/$pid
        grep -qx -- "$seed_dirs/with space" "$args" && grep -qx -- "$seed_dirs/plain" "$args" &&
            ! grep -q -- "$seed_dirs/missing" "$args" && grep -qx -- "-dict=$target.dict" "$args" ||
            fail "$label: the target's seeds or dictionary are not in: $(tr '\n' ' ' <"$args")"
    done
    if [ "$script" = run-fuzzers ] && [ "$mode" = fail ]; then
        grep -q -- '-- crash-fake' "$work/output" || fail "$label: the crashing input is not shown"
    fi
done

[ $failures -eq 0 ] || exit 1
echo "fuzz scripts: seeds read whole, ${#cases[@]} runs clean up and end with their status"
