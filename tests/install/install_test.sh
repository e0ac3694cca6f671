#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as a user would:
#  - the program folder's contents, the links in bin/, the desktop files;
#  - the installed quarvex-id started from another working folder;
#  - the installed quarvex, offscreen, started with a file by a user who cannot
#    write the prefix: the analysis lands in that user's log.txt, the prefix
#    stays as installed, and a package in the user's folder is loaded in place
#    of the installed one (by quarvex and quarvex-id alike);
#  - desktop-file-validate and appstreamcli validate.
#   install_test.sh BUILD-FOLDER SOURCE-FOLDER
set -euo pipefail
build="$1"
source="$2"

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp="$(mktemp -d)"
chmod 755 "$tmp"
cleanup() {
  [ -n "${gui_pid:-}" ] && kill "$gui_pid" 2>/dev/null || true
  chmod -R u+w "$tmp" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
folder="$prefix/lib/quarvex"

# The program folder holds exactly what ships.
expected="defs.qpk libtridlib.so quarvex quarvex-defs quarvex-id 开发日志.txt 简介与说明.txt"
actual="$(cd "$folder" && LC_ALL=C ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
expected="$(echo $expected | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
[ "$actual" = "$expected" ] || fail "program folder holds '$actual', not '$expected'"
for program in quarvex quarvex-id quarvex-defs; do
  [ -L "$prefix/bin/$program" ] || fail "bin/$program is no link"
  [ "$(readlink -f "$prefix/bin/$program")" = "$(readlink -f "$folder/$program")" ] ||
    fail "bin/$program does not lead to the program folder"
  [ -s "$prefix/share/man/man1/$program.1" ] || fail "no manual page for $program"
  man -l "$prefix/share/man/man1/$program.1" 2>/dev/null | grep -q . ||
    fail "manual page of $program does not render"
done
for size in 16 22 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/quarvex.png"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $icon: $(file -b "$icon")"
done
desktop="$prefix/share/applications/org.quarvex.Quarvex.desktop"
metainfo="$prefix/share/metainfo/org.quarvex.Quarvex.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli refused $metainfo"
grep -qx "Exec=quarvex %f" "$desktop" || fail "the desktop entry does not start quarvex"
grep -qx "Icon=quarvex" "$desktop" || fail "the desktop entry names another icon"

# A PNG without its extension, in a folder below another working folder.
work="$tmp/work"
mkdir -p "$work/sub"
cp "$source/app/art/icon.png" "$work/sub/picture"
chmod -R a+rX "$work"
out="$(cd "$work" && "$prefix/bin/quarvex-id" sub/picture)"
grep -q "Portable Network Graphics" <<<"$out" || fail "quarvex-id from another folder: $out"

# A definitions package of one made-up type, to tell which package was loaded.
defs_src="$tmp/defs-src"
mkdir -p "$defs_src"
printf 'type = Install test marker\next = QVXT\nmime = application/x-install-test\nat 0 = "QVXTMARK"\n' \
  >"$defs_src/marker.qdef"
printf 'QVXTMARK and some bytes\n' >"$work/sub/marked"
chmod a+r "$work/sub/marked"

# The user who cannot write the prefix: nobody under a root-owned prefix, or
# this user under a prefix made read-only.
home="$tmp/home"
mkdir -p "$home"
if [ "$(id -u)" -eq 0 ]; then
  chown -R root:root "$prefix"
  chmod -R go-w "$prefix"
  chown nobody:nogroup "$home"
  as_user() { env -u XDG_DATA_HOME HOME="$home" setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
else
  chmod -R a-w "$prefix"
  as_user() { env -u XDG_DATA_HOME HOME="$home" "$@"; }
fi
as_user sh -c "touch '$folder/probe'" 2>/dev/null && fail "the user can write the program folder"
snapshot() { (cd "$prefix" && find . -printf '%p %s %m %T@\n' | LC_ALL=C sort); }
before="$(snapshot)"
user_folder="$home/.local/share/quarvex"

# Starts the installed quarvex as the user on FILE from the work folder and
# waits until log.txt in the user's folder holds a finished record with TEXT.
gui_pid=""
analyse_with_window() {
  local file="$1" text="$2"
  rm -f "$user_folder/log.txt"
  (cd "$work" && QT_QPA_PLATFORM=offscreen as_user "$prefix/bin/quarvex" "$file" \
      >"$tmp/gui.out" 2>&1) &
  gui_pid=$!
  for _ in $(seq 600); do
    grep -q "分析完成" "$user_folder/log.txt" 2>/dev/null && break
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$gui_pid" 2>/dev/null || true
  wait "$gui_pid" 2>/dev/null || true
  gui_pid=""
  [ -f "$user_folder/log.txt" ] || { cat "$tmp/gui.out" >&2; fail "no log.txt in $user_folder"; }
  grep -q "$text" "$user_folder/log.txt" || { cat "$user_folder/log.txt" >&2; fail "log.txt lacks '$text'"; }
}

analyse_with_window sub/picture "Portable Network Graphics"
grep -q "正在加载目标文件“sub/picture”" "$user_folder/log.txt" || fail "log.txt names another file"
[ "$(stat -c %a "$user_folder")" = 700 ] || fail "the user's folder is open to others"

# An updated package in the user's folder wins, for the window and the tool.
"$prefix/bin/quarvex-defs" build --src "$defs_src" --out "$tmp/marker.qpk" >/dev/null
cp "$tmp/marker.qpk" "$user_folder/defs.qpk"
chmod a+r "$user_folder/defs.qpk"
[ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$user_folder/defs.qpk"
analyse_with_window sub/marked "Install test marker"
grep -q "找到1个数据" "$user_folder/log.txt" || fail "the window did not load the user's package"
out="$(cd "$work" && as_user "$prefix/bin/quarvex-id" sub/marked)"
grep -q "Install test marker" <<<"$out" || fail "quarvex-id as the user: $out"
# Nothing was written below the prefix.
[ "$(snapshot)" = "$before" ] || fail "the prefix changed: $(diff <(echo "$before") <(snapshot))"
[ ! -e "$folder/config.ini" ] && [ ! -e "$folder/log.txt" ] || fail "files written in the program folder"
# Someone who can write the program folder keeps to its own package.
if [ "$(id -u)" -eq 0 ]; then
  out="$(cd "$work" && HOME="$home" "$prefix/bin/quarvex-id" sub/marked)"
  grep -q "Install test marker" <<<"$out" && fail "a writable program folder took the user's package"
fi
echo "install test passed"
