#!/usr/bin/env bash
# MD5 throughput of `quarvex-id --md5` against md5sum on one 1 GiB file held in
# the page cache, measured in one run with the two tools taking turns.
#
#   bench/md5.sh [ROUNDS]          (default 7 rounds)
#   QUARVEX_ID=path/to/quarvex-id bench/md5.sh   to measure a given build
#
# Prints each tool's best and median MB/s (wall clock) and CPU-time MB/s, and
# the ratio ours / md5sum. Without QUARVEX_ID it builds a Release quarvex-id
# in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}

qid=${QUARVEX_ID:-}
if [ -z "$qid" ]; then
  . bench/build.sh
  bench_build quarvex-id
  qid=$BUILD/bin/quarvex-id
fi

out=bench/out
mkdir -p "$out"
data=$out/md5-1GiB.bin
size=$((1024 * 1024 * 1024))
if [ ! -f "$data" ] || [ "$(stat -c %s "$data")" -ne "$size" ]; then
  head -c "$size" /dev/urandom > "$data"
fi
cat "$data" > /dev/null # into the page cache

ours=$("$qid" --md5 "$data" | cut -c1-32)
theirs=$(md5sum "$data" | cut -c1-32)
[ "$ours" = "$theirs" ] || { echo "digests differ: $ours vs $theirs" >&2; exit 1; }

# One timed run: prints "wall cpu" in seconds.
timed() {
  /usr/bin/time -f '%e %U %S' "$@" > /dev/null 2> "$out/md5-time.txt"
  awk 'END { printf "%s %.2f\n", $1, $2 + $3 }' "$out/md5-time.txt"
}

declare -a ours_wall ours_cpu sums_wall sums_cpu
for ((i = 0; i < rounds; i++)); do
  read -r w c < <(timed md5sum "$data");        sums_wall+=("$w"); sums_cpu+=("$c")
  read -r w c < <(timed "$qid" --md5 "$data");  ours_wall+=("$w"); ours_cpu+=("$c")
done

# best and median of a list of seconds, as MB/s (MB = 2^20 bytes)
rates() {
  printf '%s\n' "$@" | sort -g | awk -v mb=1024 '
    { t[NR] = $1 } END { printf "%.0f %.0f\n", mb / t[1], mb / t[int((NR + 1) / 2)] }'
}
read -r sb sm < <(rates "${sums_wall[@]}")
read -r ob om < <(rates "${ours_wall[@]}")
read -r sc _ < <(rates "${sums_cpu[@]}")
read -r oc _ < <(rates "${ours_cpu[@]}")

echo "file: 1 GiB in the page cache, $rounds rounds, tools taking turns; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %10s %12s %12s\n' tool "best MB/s" "median MB/s" "CPU MB/s"
printf '%-18s %10s %12s %12s\n' md5sum "$sb" "$sm" "$sc"
printf '%-18s %10s %12s %12s\n' "quarvex-id --md5" "$ob" "$om" "$oc"
awk -v ob="$ob" -v sb="$sb" -v om="$om" -v sm="$sm" -v oc="$oc" -v sc="$sc" 'BEGIN {
  printf "ratio ours/md5sum: best %.3f, median %.3f, CPU %.3f (target >= 0.95)\n", ob / sb, om / sm, oc / sc }'
