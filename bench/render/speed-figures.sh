#!/usr/bin/env bash
# The engine's speed figures, the build before a change and the one after it
# run alternately, so that a machine shared with other work swings both
# alike. Each figure is the render tool's audio-thread CPU time inside the
# audio block (48 kHz), the median of the trials:
#
#   plain-64        "plain", 64 notes, 512-sample blocks: load in % of one core
#   rich-64         "rich" restored from its saved state, 64 notes, 512-sample blocks
#   rich-64-small   the same in 64-sample blocks, and its ratio to rich-64
#   rich-first      "rich" restored, 64 notes started one after another over the
#                   first second, 64-sample blocks: the slowest block of that
#                   first second (the first pass) in % of its length
#   heavy-16        "heavy", 16 notes (32 voices), 512-sample blocks
#
#   bench/render/speed-figures.sh before-build after-build [trials] [--instructions]
#
# --instructions also counts the instructions inside the audio block with
# callgrind (deterministic, where timings blur), one run per build and figure.
set -euo pipefail

before="$(cd "${1:?before-build}" && pwd)"
after="$(cd "${2:?after-build}" && pwd)"
trials="${3:-5}"
instructions=0
[[ " $* " == *" --instructions "* ]] && instructions=1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$after/bench/vesk_render" --patch rich --seconds 0.1 --state-out rich.state --out state.wav > /dev/null
"$after/bench/vesk_render" --notes 64 --spread 1 --seconds 1 --midi-out first.mid --out midi.wav > /dev/null

figures=(
    "plain-64|--patch plain --notes 64 --seconds 4 --block 512"
    "rich-64|--state-in rich.state --notes 64 --seconds 4 --block 512"
    "rich-64-small|--state-in rich.state --notes 64 --seconds 4 --block 64"
    "rich-first|--state-in rich.state --midi first.mid --seconds 1 --block 64"
    "heavy-16|--patch heavy --notes 16 --seconds 2 --block 512"
)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The figure a render reports: the slowest block for the first pass, the load otherwise.
measure() { # build figure args...
    local build="$1" figure="$2"
    shift 2
    local out
    out="$("$build/bench/vesk_render" "$@" --out render.wav)"
    if [ "$figure" = rich-first ]; then
        sed -n 's/^slowest block: \([0-9.]*\) %.*/\1/p' <<< "$out"
    else
        sed -n 's/^real-time load: \([0-9.]*\) %.*/\1/p' <<< "$out"
    fi
}

declare -A results
for ((t = 0; t < trials; ++t)); do
    for entry in "${figures[@]}"; do
        figure="${entry%%|*}"
        read -r -a args <<< "${entry#*|}"
        # Alternate which build goes first, so neither always meets the same moment.
        if ((t % 2 == 0)); then order=(before after); else order=(after before); fi
        for side in "${order[@]}"; do
            build="$before"
            [ "$side" = after ] && build="$after"
            results["$figure,$side"]+="$(measure "$build" "$figure" "${args[@]}") "
        done
    done
done

printf '%-14s %12s %12s %8s   (%s trials; %% of one core, or of the block for rich-first)\n' figure before after ratio "$trials"
declare -A medians
for entry in "${figures[@]}"; do
    figure="${entry%%|*}"
    for side in before after; do
        medians["$figure,$side"]="$(tr ' ' '\n' <<< "${results[$figure,$side]}" | grep . | median)"
    done
    printf '%-14s %12.2f %12.2f %7.2fx\n' "$figure" "${medians[$figure,before]}" "${medians[$figure,after]}" \
        "$(awk -v a="${medians[$figure,after]}" -v b="${medians[$figure,before]}" 'BEGIN { print a / b }')"
done
for side in before after; do
    printf 'rich 64 notes, 64- against 512-sample blocks, %s: %.2fx\n' "$side" \
        "$(awk -v s="${medians[rich-64-small,$side]}" -v l="${medians[rich-64,$side]}" 'BEGIN { print s / l }')"
done

if ((instructions)); then
    command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 1; }
    printf '\ninstructions inside the audio block (callgrind, one run each)\n'
    printf '%-14s %16s %16s %8s\n' figure before after ratio
    for entry in "${figures[@]}"; do
        figure="${entry%%|*}"
        read -r -a args <<< "${entry#*|}"
        # heavy is slow under callgrind: a shorter render counts the same per second.
        [ "$figure" = heavy-16 ] && args=(--patch heavy --notes 16 --seconds 0.5 --block 512)
        declare -A counts
        for side in before after; do
            build="$before"
            [ "$side" = after ] && build="$after"
            valgrind --tool=callgrind --callgrind-out-file="cg.$side" --toggle-collect='VeskProcessor::processBlock*' \
                "$build/bench/vesk_render" "${args[@]}" --out render.wav > /dev/null 2>&1
            counts[$side]="$(callgrind_annotate "cg.$side" 2> /dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)"
        done
        printf '%-14s %16s %16s %7.3fx\n' "$figure" "${counts[before]}" "${counts[after]}" \
            "$(awk -v a="${counts[after]}" -v b="${counts[before]}" 'BEGIN { print a / b }')"
    done
fi
