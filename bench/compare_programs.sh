#!/usr/bin/env bash
# The whole program on each family of inputs (tests/support/families.h) at
# doubling sizes up to the size its goal names, side by side with the
# reference search built as a program (sucet_reference_program) where that
# finishes. For each input: the median wall time of RUNS runs (one run when it
# takes seconds) and the peak memory of the program, the ratio of its time to
# the time at half the size, the reference's time, and whether the two
# outputs are the same byte for byte. Then the goal table: each goal beside
# what was measured. Exits non-zero when any two outputs differ.
#
#   bench/compare_programs.sh BUILD_DIR
#
# SEARCH_LIMIT (seconds, default 120) stops the program on an input; a family
# goes no further once it is stopped. REFERENCE_LIMIT (default 10) stops the
# reference, which then runs on no larger input of the family.
#
# The sizes above are each one session of its family; the payment, and so
# the work, differs from one session to the next. So each goal of a family is
# also measured on SEEDS more sessions of its size (default 4, each as the
# program alone), and the goal table gives the longest time and the largest
# memory of them beside the first: a goal is met only when every one of them
# meets it. The shapes with no goal (prices, statements) are measured the
# same way at the largest size the program finished. The goals set beside the
# time to read the list are measured again, each run of the program next to a
# run of the reading.
set -euo pipefail

build=${1:?usage: compare_programs.sh BUILD_DIR}
bench="$build/bench"
work="$build/bench-runs"
runs=${RUNS:-3}
search_limit=${SEARCH_LIMIT:-120}
reference_limit=${REFERENCE_LIMIT:-10}
seeds=${SEEDS:-4}
mkdir -p "$work"

# family, the size of its goal, how many sizes below it (each half the next)
families=(
    "invoice 1000 6"
    "credit 200 4"
    "ledger 1000 6"
    "fees 1000 6"
    "whole 2000 6"
    "prices 1000 6"
    "statement 1000 6"
    "ones 100000 4"
    "ones-pair 1000000 3"
    "too-big 10000000 3"
    "unreachable 40 2"
    "counting 1000 3"
)

# The median of the numbers given.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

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
    printf '%s %s\n' "$(median "${times[@]}")" "$memory"
}

declare -A measured
differ=0
printf '%-11s %9s | %9s %8s %8s | %9s | %s\n' family n "search s" "MB" "x prev" "ref s" output
for row in "${families[@]}"; do
    read -r family goal below <<<"$row"
    previous=""
    reference_runs=yes
    for ((k = below; k >= 0; k--)); do
        n=$((goal >> k))
        input="$work/$family-$n.txt"
        "$bench/make_input" "$family" "$n" >"$input"
        search=$(measure "$search_limit" "$input" "$work/$family-$n.search" "$build/sucet")
        measured["$family $n"]=$search
        reference=skipped
        if [ "$reference_runs" = yes ]; then
            reference=$(measure "$reference_limit" "$input" "$work/$family-$n.reference" \
                "$bench/sucet_reference_program")
            [ "$reference" = timeout ] && reference_runs=no
        fi
        same="-"
        if [[ "$reference" =~ ^[0-9] && "$search" =~ ^[0-9] ]]; then
            if cmp -s "$work/$family-$n.reference" "$work/$family-$n.search"; then
                same=same
            else
                same=DIFFERENT
                differ=1
            fi
        fi
        awk -v f="$family" -v n="$n" -v s="$search" -v p="$previous" -v r="$reference" -v same="$same" 'BEGIN {
            split(s, w, " "); split(p, q, " "); split(r, o, " ")
            ss = (s ~ /^[0-9]/) ? sprintf("%9.4f %8.1f", w[1], w[2] / 1024) : sprintf("%9s %8s", s, "")
            ratio = (s ~ /^[0-9]/ && p ~ /^[0-9]/) ? sprintf("%8.2f", w[1] / (q[1] > 0 ? q[1] : 1e-4)) : sprintf("%8s", "")
            rs = (r ~ /^[0-9]/) ? sprintf("%9.4f", o[1]) : sprintf("%9s", r)
            printf "%-11s %9s | %s %s | %s | %s\n", f, n, ss, ratio, rs, same
        }'
        previous=$search
        [[ "$search" =~ ^[0-9] ]] || break
    done
done

# The program beside only reading and scanning the lines of the same input,
# the two one after the other `runs` times, so that both see the same load:
# "<program's median seconds> <reading's median seconds> <program's
# kilobytes>", or what stopped either.
beside_reading() {
    local input="$work/$1-$2.txt" program=() reading=() memory=0 line
    for ((run = 0; run < runs; run++)); do
        line=$("$bench/measure" "$search_limit" "$input" "$work/$1-$2.beside" "$build/sucet")
        if ! [[ "$line" =~ ^[0-9] ]]; then
            echo "$line"
            return
        fi
        program+=("${line% *}")
        memory=${line#* }
        line=$("$bench/measure" "$search_limit" "$input" "$work/reading.out" "$bench/read_lines_baseline")
        if ! [[ "$line" =~ ^[0-9] ]]; then
            echo "reading $line"
            return
        fi
        reading+=("${line% *}")
    done
    printf '%s %s %s\n' "$(median "${program[@]}")" "$(median "${reading[@]}")" "$memory"
}

# The goals within a second and 64 MB; all but the ones, whose session is
# the same whatever the seed, on other sessions of the same size too.
goals=("invoice 1000" "credit 200" "ledger 1000" "fees 1000" "whole 2000" "ones 100000")
# The shapes with no goal of their own, on other sessions of the largest size
# the program finished: one session of a family can be one that suits it.
shapes=()
for family in prices statement; do
    for row in "${families[@]}"; do
        read -r name goal below <<<"$row"
        [ "$name" = "$family" ] || continue
        for ((k = 0; k <= below; k++)); do
            if [[ "${measured["$family $((goal >> k))"]:-}" =~ ^[0-9] ]]; then
                shapes+=("$family $((goal >> k))")
                break
            fi
        done
    done
done
declare -A slowest
echo
printf '%-11s %9s %6s | %9s %8s | %s\n' family n seed "search s" "MB" sum
for row in "${goals[@]}" "${shapes[@]}"; do
    read -r family n <<<"$row"
    [ "$family" = ones ] && continue
    for ((seed = 1; seed <= seeds; seed++)); do
        input="$work/$family-$n-seed$seed.txt"
        "$bench/make_input" "$family" "$n" "$seed" >"$input"
        search=$(measure "$search_limit" "$input" "$work/$family-$n-seed$seed.search" "$build/sucet")
        # The sum is the line before the final Enter.
        awk -v f="$family" -v n="$n" -v seed="$seed" -v s="$search" -v sum="$(tail -n 2 "$input" | head -n 1)" 'BEGIN {
            split(s, w, " ")
            ss = (s ~ /^[0-9]/) ? sprintf("%9.4f %8.1f", w[1], w[2] / 1024) : sprintf("%9s %8s", s, "")
            printf "%-11s %9s %6s | %s | %s\n", f, n, seed, ss, sum
        }'
        # The longest time and the largest memory of the sessions; a stop
        # counts as longer than any time.
        slowest[$row]=$(awk -v a="${slowest[$row]:-}" -v b="$search" 'BEGIN {
            if (a == "") { print b; exit }
            if (a !~ /^[0-9]/) { print a; exit }
            if (b !~ /^[0-9]/) { print b; exit }
            split(a, x, " "); split(b, y, " ")
            printf "%s %s\n", (y[1] > x[1]) ? y[1] : x[1], (y[2] > x[2]) ? y[2] : x[2]
        }')
    done
done

echo
printf '%-28s | %-38s | %-34s | %-34s | %s\n' goal target "measured (first session)" "worst of $seeds more" met
# A row answered within a second in at most 64 MB, on every session; the
# shapes with no goal, the first session beside the slowest of the others.
for row in "${goals[@]}" "${shapes[@]}"; do
    goal=no
    for named in "${goals[@]}"; do
        [ "$named" = "$row" ] && goal=yes
    done
    awk -v row="$row" -v goal="$goal" -v m="${measured[$row]:-missing}" -v o="${slowest[$row]:-none}" 'BEGIN {
        split(m, w, " "); split(o, v, " ")
        got = (m ~ /^[0-9]/) ? sprintf("%.3f s, %.1f MB", w[1], w[2] / 1024) : m
        other = (o ~ /^[0-9]/) ? sprintf("%.3f s, %.1f MB", v[1], v[2] / 1024) : (o == "none") ? "-" : o
        ok = m ~ /^[0-9]/ && w[1] <= 1 && w[2] <= 64 * 1024
        if (o != "none") { ok = ok && o ~ /^[0-9]/ && v[1] <= 1 && v[2] <= 64 * 1024 }
        target = goal == "yes" ? "1 s, 64 MB" : "no goal"
        met = goal == "yes" ? (ok ? "yes" : "no") : "-"
        printf "%-28s | %-38s | %-34s | %-34s | %s\n", row, target, got, other, met
    }'
done
# The rows set beside the time to read the list: measured again, each run of
# the program beside a run of the reading.
awk -v m="$(beside_reading ones-pair 1000000)" 'BEGIN {
    split(m, w, " ")
    got = (m ~ /^[0-9]/) ? sprintf("%.2f x reading (%.3f s)", w[1] / w[2], w[1]) : m
    met = (m ~ /^[0-9]/ && w[1] <= 2 * w[2]) ? "yes" : "no"
    printf "%-28s | %-38s | %-34s | %-34s | %s\n", "a million ones, sum 2", "2 x reading the list", got, "", met
}'
awk -v m="$(beside_reading too-big 10000000)" 'BEGIN {
    split(m, w, " ")
    got = (m ~ /^[0-9]/) ? sprintf("%.2f x reading, %.1f B an entry", w[1] / w[2], w[3] * 1024 / 1e7) : m
    met = (m ~ /^[0-9]/ && w[1] <= 1.5 * w[2] && w[3] * 1024 <= 16e7) ? "yes" : "no"
    printf "%-28s | %-38s | %-34s | %-34s | %s\n", "ten million above the sum", "1.5 x reading the list, 16 B an entry", got, "", met
}'
exit "$differ"
