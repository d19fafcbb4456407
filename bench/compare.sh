#!/usr/bin/env bash
# Runs two builds of the benchmarks side by side, e.g. one of the commit before a change and one
# of the change itself:
#   bench/compare.sh OLD_BENCH NEW_BENCH [FILTER] [ROUNDS]
# Both run the same filter, alternately (the order swapped each round), so that a loaded machine
# weighs on both alike. Printed per benchmark: each build's median CPU time (the wall-clock time,
# which a loaded machine stretches, only for benchmarks that time themselves), the new one's
# over the old one's, and the median of every counter (allocations and the ratios measured
# within one binary) as old -> new. MIN_TIME (seconds per benchmark and round, default 0.3) may
# be set, and CPU, a processor both run on (taskset), so that both meet the same neighbours.
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
old="$1" new="$2" filter="${3:-.}" rounds="${4:-5}" min="${MIN_TIME:-0.3}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for ((r = 0; r < rounds; r++)); do
  if ((r % 2 == 0)); then order=(old new); else order=(new old); fi
  for which in "${order[@]}"; do
    bin="$old"
    [ "$which" = new ] && bin="$new"
    ${CPU:+taskset -c "$CPU"} "$bin" --benchmark_filter="$filter" --benchmark_min_time="$min" \
      --benchmark_out="$out/$which.$r.json" --benchmark_out_format=json >/dev/null 2>&1
  done
done
python3 - "$out" "$rounds" <<'EOF'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
        "aggregate_name", "aggregate_unit", "label", "error_occurred", "error_message"}
runs = {"old": {}, "new": {}}
for which in runs:
    for r in range(rounds):
        with open(f"{out}/{which}.{r}.json") as f:
            for b in json.load(f)["benchmarks"]:
                runs[which].setdefault(b["name"], []).append(b)
def median(bs, key):
    vs = [b[key] for b in bs if key in b]
    return statistics.median(vs) if vs else None
def num(v):
    return "-" if v is None else (f"{v:.3g}" if abs(v) < 1000 else f"{v:.0f}")
names = [n for n in runs["new"] if n in runs["old"]] + [n for n in runs["new"] if n not in runs["old"]]
width = max(len(n) for n in names)
print(f"{'benchmark':<{width}}  {'old':>10}  {'new':>10}  {'new/old':>7}  counters old -> new")
for n in names:
    o, w = runs["old"].get(n, []), runs["new"][n]
    unit = w[0]["time_unit"]
    key = "real_time" if "manual_time" in n else "cpu_time"
    to, tn = median(o, key), median(w, key)
    ratio = f"{tn / to:.3f}" if to else "-"
    keys = sorted({k for b in w + o for k in b if k not in skip})
    counters = "  ".join(f"{k}={num(median(o, k))}->{num(median(w, k))}" for k in keys)
    print(f"{n:<{width}}  {num(to):>8}{unit:>2}  {num(tn):>8}{unit:>2}  {ratio:>7}  {counters}")
EOF
