#!/usr/bin/env bash
# The export benchmark: starts the benchmark's sandbox server, makes the
# 1 000 000-row table once, then runs ROUNDS interleaved rounds (default 5)
# of 导出… to CSV, 导出… to .xlsx and the reference, `mariadb --batch --quick`
# printing the same result into a file. Figures: medians over rounds of each
# time and of each ratio taken within its round.
#
#   bash bench/export.sh [BUILD_DIR [ROUNDS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
if [ -z "${MORVANE_BENCH_NO_BUILD:-}" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j"$(nproc)" --target morvane_exportbench >/dev/null
fi

sbx="$build/bench-sandbox"
eval "$("$root/scripts/sandbox.sh" start "$sbx" | sed 's/^/export /')"
out=$(mktemp -d)
trap '"$root/scripts/sandbox.sh" stop "$sbx" >/dev/null; rm -rf "$out"' EXIT
sql() { mariadb --no-defaults -uroot "$@"; }
source "$root/bench/tables.sh"
make_table r1m 1000000

bin="$build/bench/morvane_exportbench"
quiet() { timeout 300 "$@" 2> >(grep -v -e XDG_RUNTIME_DIR -e propagateSizeHints -e 'This plugin does not support' -e '^已导出' >&2); }
reference() {
    local t0 t1
    t0=$EPOCHREALTIME
    timeout 300 mariadb --no-defaults -uroot --batch --quick --default-character-set=gbk \
        -e 'select * from bench.r1m' >"$out/ref.tsv"
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "ref_ms %.3f\n", (b - a) * 1000 }'
    echo "ref_bytes $(stat -c %s "$out/ref.tsv")"
    rm -f "$out/ref.tsv"
}
cases=(
    "quiet $bin csv bench r1m $out/r1m.csv; rm -f $out/r1m.csv"
    "reference"
    "quiet $bin xlsx bench r1m $out/r1m.xlsx; rm -f $out/r1m.xlsx"
)
results=$(mktemp)
for ((r = 1; r <= rounds; r++)); do
    order=("${cases[@]}")
    if ((r % 2 == 0)); then order=("${cases[2]}" "${cases[1]}" "${cases[0]}"); fi
    for c in "${order[@]}"; do eval "$c"; done | sed "s/^/$r /" >>"$results"
    echo "round $r done" >&2
done

awk '
    function median(key,   n, i, j, v, t) {
        n = 0
        for (i = 1; i <= maxround; i++) if ((i, key) in val) v[++n] = val[i, key]
        for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        if (n == 0) return "n/a"
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { val[$1, $2] = $3; if ($1 > maxround) maxround = $1 }
    END {
        for (i = 1; i <= maxround; i++) {
            val[i, "csv_vs_mariadb"] = val[i, "csv_ms"] / val[i, "ref_ms"]
            val[i, "xlsx_vs_mariadb"] = val[i, "xlsx_ms"] / val[i, "ref_ms"]
            val[i, "csv_with_fetch_vs_mariadb"] = (val[i, "csv_fetch_ms"] + val[i, "csv_ms"]) / val[i, "ref_ms"]
            val[i, "xlsx_with_fetch_vs_mariadb"] = (val[i, "xlsx_fetch_ms"] + val[i, "xlsx_ms"]) / val[i, "ref_ms"]
            printf "round %d: csv_ms=%s xlsx_ms=%s ref_ms=%s\n", i, val[i, "csv_ms"], val[i, "xlsx_ms"], val[i, "ref_ms"]
        }
        printf "\nmedians over %d rounds:\n", maxround
        n = split("csv_ms csv_gap_ms csv_fetch_ms csv_bytes csv_rows xlsx_ms xlsx_gap_ms xlsx_fetch_ms xlsx_bytes " \
                  "ref_ms ref_bytes csv_vs_mariadb xlsx_vs_mariadb csv_with_fetch_vs_mariadb " \
                  "xlsx_with_fetch_vs_mariadb", names, " ")
        for (k = 1; k <= n; k++) printf "  %-28s %s\n", names[k], median(names[k])
    }' "$results"
rm -f "$results"
