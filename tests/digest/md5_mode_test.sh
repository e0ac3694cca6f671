#!/usr/bin/env bash
# quarvex-id --md5 against md5sum: the same lines byte for byte (escaped names
# included), accepted by md5sum -c, and failures named on stderr with exit 1.
set -u
qid=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'abc' > plain
: > empty
head -c 16385 /dev/urandom > 'two blocks'
printf 'x' > 'back\slash'
printf 'y' > $'new\nline'
printf 'z' > $'carriage\rreturn'
printf 'w' > '中文名'
names=(plain empty 'two blocks' 'back\slash' $'new\nline' $'carriage\rreturn' '中文名')

"$qid" --md5 -- "${names[@]}" > ours.txt 2> ours.err || fail "exit $? for readable files: $(cat ours.err)"
[ -s ours.err ] && fail "unexpected messages: $(cat ours.err)"
md5sum -- "${names[@]}" > theirs.txt
cmp ours.txt theirs.txt || fail "output differs from md5sum: $(od -c ours.txt | head -20)"
md5sum -c --strict --quiet ours.txt || fail "md5sum -c rejected the output"

# A changed file is caught by md5sum -c, so the lines really are checked.
printf 'abd' > plain
md5sum -c --quiet ours.txt > /dev/null 2>&1 && fail "md5sum -c accepted a changed file"
printf 'abc' > plain

# Paths listed on standard input (-f -), as for identification; '-' alone is
# the data on standard input, as md5sum reads it.
printf 'plain\r\ntwo blocks\n' | "$qid" --md5 -f - > listed.txt || fail "exit $? for a listed file"
[ "$(cat listed.txt)" = "$(md5sum plain 'two blocks')" ] || fail "listed paths: $(cat listed.txt)"
[ "$(cat 'two blocks' | "$qid" --md5 -)" = "$(cat 'two blocks' | md5sum -)" ] || fail "standard input differs from md5sum -"

# Failures: named on stderr, the other files still answered, exit status 1.
mkdir folder
"$qid" --md5 missing plain folder > out.txt 2> err.txt
rc=$?
[ "$rc" -eq 1 ] || fail "exit $rc with failing files"
grep -q '^quarvex-id: missing: ' err.txt || fail "no message for the missing file: $(cat err.txt)"
grep -q '^quarvex-id: folder: ' err.txt || fail "no message for the folder: $(cat err.txt)"
[ "$(cat out.txt)" = "900150983cd24fb0d6963f7d28e17f72  plain" ] || fail "unexpected output: $(cat out.txt)"
echo "quarvex-id --md5 agrees with md5sum"
