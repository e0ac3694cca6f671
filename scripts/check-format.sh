#!/usr/bin/env bash
# Fails when a tracked C++ source does not follow .clang-format, naming each
# such file. Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.cc' '*.hpp' | grep -Ev '^build[^/]*/' || true)
else # an unpacked archive: every source outside the build folders
  mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \
    -o -name '*.cc' -o -name '*.hpp' \) -print | sed 's|^\./||' | sort)
fi
if ((${#files[@]} == 0)); then
  echo "check-format: no sources found" >&2
  exit 1
fi
# One run over all files; each offending line is reported as FILE:LINE:COL: error.
status=0
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1 >/dev/null) || status=$?
mapfile -t bad < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u)
echo "== format check: ${#files[@]} files, $((SECONDS - start)) s" >&2
if ((${#bad[@]})); then
  echo "check-format: ${#bad[@]} file(s) do not follow .clang-format ($(clang-format --version)):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "run: clang-format -i ${bad[*]}" >&2
  exit 1
fi
if ((status)); then
  echo "check-format: clang-format failed:" >&2
  echo "$report" >&2
  exit 1
fi
