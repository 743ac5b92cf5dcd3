#!/usr/bin/env bash
# Renders the reference patches with two builds and compares the renders
# sample by sample: the proof that a change to the engine left the sound
# alone. Every patch (and "rich" restored from its saved state, as a host
# reopens a session) plays 1, 8 and 64 notes in 512- and 64-sample blocks,
# started together and released, and 64 notes started one after another and
# released over and over.
#
#   bench/render/check-renders.sh before-build after-build [tolerance]
#
# The builds are build folders (with bench/vesk_render); the tolerance is the
# largest difference allowed relative to the louder render's peak (1e-6).
# Only options that every build's render tool knows are handed to the build
# before; the after build writes the notes of the repeated pattern as a MIDI
# file for both. Exits with 1 when any pair differs by more.
set -euo pipefail

before="$(cd "${1:?before-build}" && pwd)"
after="$(cd "${2:?after-build}" && pwd)"
tolerance="${3:-1e-6}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

render() { # build name args...
    local build="$1" name="$2"
    shift 2
    "$build/bench/vesk_render" "$@" --float --out "$name.wav" > "$name.log" 2>&1 || {
        cat "$name.log" >&2
        return 1
    }
}

"$after/bench/vesk_render" --patch rich --seconds 0.1 --state-out rich.state --out state.wav > /dev/null
"$after/bench/vesk_render" --notes 64 --spread 0.5 --repeat 1 --seconds 3 --midi-out repeated.mid \
    --out midi.wav > /dev/null

cases=()
for patch in plain init rich rich-restored heavy; do
    if [ "$patch" = rich-restored ]; then source=(--state-in rich.state); else source=(--patch "$patch"); fi
    for block in 512 64; do
        for notes in 1 8 64; do
            seconds=1
            [ "$patch" = heavy ] && [ "$notes" = 64 ] && seconds=0.5
            cases+=("$patch,$notes-notes,$block|${source[*]} --notes $notes --start 0.05 --seconds $seconds --block $block")
        done
        cases+=("$patch,repeated,$block|${source[*]} --midi repeated.mid --seconds 3 --block $block")
    done
done

failed=0
for entry in "${cases[@]}"; do
    name="${entry%%|*}"
    read -r -a args <<< "${entry#*|}"
    file="${name//,/-}"
    render "$before" "$file-before" "${args[@]}"
    render "$after" "$file-after" "${args[@]}"
    if result="$("$after/bench/vesk_compare" "$file-before.wav" "$file-after.wav" --tolerance "$tolerance")"; then
        verdict=same
        [[ "$result" == *"largest difference 0 "* ]] && verdict="bit for bit"
    else
        verdict=DIFFERENT
        failed=1
    fi
    printf '%-28s %-12s %s\n' "$name" "$verdict" "$result"
done
exit "$failed"
