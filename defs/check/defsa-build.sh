#!/bin/sh
# Builds a package from a copy of defs/src, leaving out other families' files
# that do not compile at the moment, so this family can be checked on its own.
# Usage: defs/check/defsa-build.sh BUILD_DIR
set -u
B=${1:-build-defsa}
T=/tmp/defsa-src
rm -rf "$T" && mkdir -p "$T/src" && cp defs/src/*.qdef "$T/src/"
for i in 1 2 3 4 5; do
    out=$("$B/bin/quarvex-defs" build --src "$T/src" --out "$B/bin/defs.qpk" 2>&1) && { echo "$out" | tail -1; exit 0; }
    echo "$out" | grep -E '^[^ ]*(img|av|font|doc|sci|3d)-[a-z0-9-]*\.qdef:' && exit 1
    for f in $(echo "$out" | sed -n 's#^[^:]*/\([a-z0-9-]*\.qdef\):.*#\1#p' | sort -u); do
        echo "leaving out $f"; rm -f "$T/src/$f"
    done
done
exit 1
