#!/bin/sh
# Downloads and unpacks the packages of packages.txt into DIR (default
# ./text-train) for train.py: Debian packages with apt-get download, source
# tarballs inside them unpacked in part, and the npm packages named "npm:NAME".
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-text-train}
mkdir -p "$dir/deb" "$dir/x" "$dir/src" "$dir/npm"
cd "$dir"
grep -v '^#' "$here/packages.txt" | while read -r p; do
    case $p in
    npm:*) (cd npm && npm pack "${p#npm:}" >/dev/null && for t in *.tgz; do tar xzf "$t"; done) ;;
    *) (cd deb && apt-get download "$p" >/dev/null) || echo "could not download $p" >&2 ;;
    esac
done
for f in deb/*.deb; do
    p=$(basename "$f"); p=${p%%_*}
    dpkg-deb -x "$f" "x/$p"
done
# Source tarballs shipped inside packages: take a sample of their trees.
tar xJf x/glibc-source/usr/src/glibc/glibc-*.tar.xz -C src --wildcards \
    '*.c' '*.h' '*.S' '*.awk' '*.sh' '*.py' '*.pl' 2>/dev/null || true
tar xJf x/linux-source-*/usr/src/linux-source-*.tar.xz -C src --wildcards \
    '*/drivers/net/ethernet/intel/*' '*/fs/ext4/*' '*/kernel/*' '*/arch/x86/*' \
    '*/scripts/*' '*/tools/perf/*' '*/Documentation/*' 2>/dev/null || true
mkdir -p src/jdk
(cd src/jdk && unzip -q ../../x/openjdk-17-source/usr/lib/jvm/openjdk-17/lib/src.zip \
    'java.base/java/util/*' 'java.desktop/javax/swing/*' 'java.base/java/io/*' \
    'java.net.http/*' 'java.xml/*') || true
echo "now: python3 $here/train.py $dir/x $dir/src $dir/npm --out defs/text-model.bin"
