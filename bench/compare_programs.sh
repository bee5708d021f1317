#!/usr/bin/env bash
# The whole program, old and new, side by side on generated inputs of each
# benchmark family: the old one is the plain reference search built as a
# program (sucet_reference_program), the new one the program itself (sucet). For each input
# it prints the median wall time and the peak memory of both, their ratios,
# and whether the two outputs are the same byte for byte; the old program is
# stopped after OLD_LIMIT seconds and not run at all on the largest inputs.
# The longest list is also compared with only reading and scanning its lines
# (read_lines_baseline). Exits non-zero when any two outputs differ.
#
#   bench/compare_programs.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: compare_programs.sh BUILD_DIR}
bench="$build/bench"
work="$build/bench-runs"
runs=${RUNS:-3}
old_limit=${OLD_LIMIT:-60}
new_limit=${NEW_LIMIT:-600}
mkdir -p "$work"

# family, size, whether the old program runs on it
cases=(
    "too-big 10000 yes"
    "too-big 1000000 no"
    "unreachable 22 yes"
    "unreachable 24 yes"
    "unreachable 32 no"
    "unreachable 40 no"
    "ledger 40 yes"
    "ledger 60 yes"
    "ledger 100 no"
    "ledger 200 no"
    "counting 300 yes"
    "counting 380 yes"
    "counting 1000 no"
)

# The median of `runs` measurements: "<seconds> <kilobytes>", or "timeout".
measure() {
    local limit=$1 input=$2 output=$3 program=$4 times=() memory=0 line
    for ((run = 0; run < runs; run++)); do
        line=$("$bench/measure" "$limit" "$input" "$output" "$program")
        if [ "$line" = timeout ] || [ "$line" = failed ]; then
            echo "$line"
            return
        fi
        times+=("${line% *}")
        memory=${line#* }
        # One run is enough for a program that takes seconds.
        if awk -v t="${line% *}" 'BEGIN { exit !(t > 2) }'; then
            break
        fi
    done
    printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" "$memory"
}

printf '%-12s %8s | %10s %9s | %10s %9s | %9s %8s | %s\n' family n "old s" "old MB" "new s" "new MB" \
    "time x" "memory x" output
differ=0
for row in "${cases[@]}"; do
    read -r family n run_old <<<"$row"
    input="$work/$family-$n.txt"
    "$bench/make_input" "$family" "$n" >"$input"
    new=$(measure "$new_limit" "$input" "$work/$family-$n.new" "$build/sucet")
    old=skipped
    if [ "$run_old" = yes ]; then
        old=$(measure "$old_limit" "$input" "$work/$family-$n.old" "$bench/sucet_reference_program")
    fi
    same="-"
    if [[ "$old" != skipped && "$old" != timeout && "$new" != timeout ]]; then
        if cmp -s "$work/$family-$n.old" "$work/$family-$n.new"; then
            same=same
        else
            same=DIFFERENT
            differ=1
        fi
    fi
    awk -v f="$family" -v n="$n" -v old="$old" -v new="$new" -v same="$same" 'BEGIN {
        split(old, o, " "); split(new, w, " ")
        os = (old ~ /^[0-9]/) ? sprintf("%10.4f %9.1f", o[1], o[2] / 1024) : sprintf("%10s %9s", old, "")
        ns = (new ~ /^[0-9]/) ? sprintf("%10.4f %9.1f", w[1], w[2] / 1024) : sprintf("%10s %9s", new, "")
        r = (old ~ /^[0-9]/ && new ~ /^[0-9]/) ? sprintf("%9.0f %8.0f", o[1] / (w[1] > 0 ? w[1] : 1e-4), o[2] / w[2]) : sprintf("%9s %8s", "", "")
        printf "%-12s %8s | %s | %s | %s | %s\n", f, n, os, ns, r, same
    }'
done

# The longest list against only reading and scanning its lines.
input="$work/too-big-1000000.txt"
baseline=$(measure 120 "$input" "$work/baseline.out" "$bench/read_lines_baseline")
new=$(measure 120 "$input" "$work/too-big-1000000.new" "$build/sucet")
awk -v b="$baseline" -v w="$new" 'BEGIN {
    split(b, x, " "); split(w, y, " ")
    printf "\ntoo-big 1000000: reading and scanning the lines only %.4f s, the program %.4f s: %.2f times as long\n", x[1], y[1], y[1] / x[1]
}'
exit "$differ"
