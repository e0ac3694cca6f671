#!/usr/bin/env bash
# Peak memory and time of quarvex-id over a long list of names (by default a
# million: a few small files named over and over), read with -f, against
# `file --mime-type -f` on the same list.
#
#   bench/list-memory.sh [N]                     (default 1000000 names)
#   QUARVEX_ID=path/to/quarvex-id bench/list-memory.sh   to measure a given build
#   OLD_QUARVEX_ID=path bench/list-memory.sh     also measure a build that still
#                                                read its list from '-' on stdin
#   PEER=0 bench/list-memory.sh                  leave file(1) out
#   FOLDER=files bench/list-memory.sh            a shorter folder name in each
#                                                listed path (default: one that
#                                                makes paths 36-40 bytes long)
#
# Without QUARVEX_ID it builds a Release quarvex-id in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-1000000}

qid=${QUARVEX_ID:-}
if [ -z "$qid" ]; then
  . bench/build.sh
  bench_build quarvex-id defs
  qid=$BUILD/bin/quarvex-id
fi
qid=$(realpath "$qid")

work=$PWD/bench/out/list-memory
folder=${FOLDER:-small-sample-files-named-in-a-list}
mkdir -p "$work/$folder"
cd "$work/$folder"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\10\0\0\0\0' > image.png
printf 'GIF89a\1\0\1\0\0\0\0;' > anim.gif
printf '%%PDF-1.4\n%%EOF\n' > doc.pdf
printf '#!/bin/sh\necho hello\n' > script.sh
printf 'plain words of text\n' > notes.txt
cd - > /dev/null
names=(image.png anim.gif doc.pdf script.sh notes.txt)
list=$work/names.txt
awk -v n="$n" -v d="$folder" 'BEGIN { split("image.png anim.gif doc.pdf script.sh notes.txt", f, " ");
                                      for (i = 0; i < n; i++) print d "/" f[i % 5 + 1] }' > "$list"
listMiB=$(awk -v b="$(stat -c %s "$list")" 'BEGIN { printf "%.1f", b / 1048576 }')

# One run: prints "peak-MiB wall-seconds".
measure() {
  (cd "$work" && /usr/bin/time -f '%M %e' "$@" > /dev/null 2> time.txt) || true
  tail -n 1 "$work/time.txt" | awk '{ printf "%.1f %s\n", $1 / 1024, $2 }'
}

echo "list: $n names ($listMiB MiB) of ${#names[@]} small files; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %12s %10s\n' tool "peak MiB" "seconds"
read -r m s < <(measure "$qid" --json -f names.txt)
printf '%-34s %12s %10s\n' "quarvex-id --json -f LIST" "$m" "$s"
read -r m s < <(measure "$qid" --mime-type -f names.txt)
printf '%-34s %12s %10s\n' "quarvex-id --mime-type -f LIST" "$m" "$s"
if [ -n "${OLD_QUARVEX_ID:-}" ]; then
  old=$(realpath "$OLD_QUARVEX_ID")
  read -r m s < <(measure sh -c "exec '$old' --json - < names.txt")
  printf '%-34s %12s %10s\n' "old quarvex-id --json - < LIST" "$m" "$s"
fi
if [ "${PEER:-1}" != 0 ]; then
  read -r m s < <(measure file --mime-type -f names.txt)
  printf '%-34s %12s %10s\n' "file --mime-type -f LIST" "$m" "$s"
fi
