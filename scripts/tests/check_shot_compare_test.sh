#!/usr/bin/env bash
# The check that every picture check compares through the tests' one
# comparison: it passes on the source tree, and on a small tree it fails
# for each way of calling ImageMagick's compare outside the helper and
# passes for the helper itself and for words that only read "compare".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/check_shot_compare.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

/usr/bin/python3 "$check" "$root" || fail "the source tree does not pass"

# name | file | line to plant | whether the check must fail
cases=(
  "a shell check's inline compare|lumivue/tests/program.sh|[ \"\$(compare -metric AE -fuzz 10% a.png b.png null: 2>&1)\" -le 200 ]|fail"
  "a negated compare in a condition|platform/tests/grab.sh|if ! compare -metric AE \"\$a\" \"\$b\" /dev/null; then exit 1; fi|fail"
  "a C++ test's own compare|common/tests/shot_test.cpp|NTest::Run(\"compare -metric AE '\" + a + \"' '\" + b + \"' null:\");|fail"
  "a compare with its pictures first|paneforge/tests/x.h|Run(\"compare '\" + a + \"' '\" + b + \"' -metric AE null:\");|fail"
  "ImageMagick 7's spelling|thumbsheet/tests/menu.sh|n=\$(magick compare -metric AE a.png b.png null:)|fail"
  "a CMake test that compares|widgetry/CMakeLists.txt|add_test(NAME x COMMAND compare -metric AE a.png b.png null:)|fail"
  "the helper itself|testsupport/shot_compare.sh|answer=\$(compare -precision 20 -metric AE a b null: 2>&1)|pass"
  "the word in a comment|basecraft/inifile.cpp|// names compare without case|pass"
  "a string's compare member|tagstream/set.cpp|return a.compare(b) < 0;|pass"
  "the tool among those a test needs|paneforge/tests/y.cpp|NTest::Run(\"command -v xdotool import compare >/dev/null\");|pass"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name file line want <<<"$entry"
  rm -rf "$work/tree"
  mkdir -p "$work/tree/$(dirname "$file")"
  printf '%s\n' "$line" >"$work/tree/$file"
  if /usr/bin/python3 "$check" "$work/tree" >/dev/null 2>&1; then got=pass; else got=fail; fi
  [ "$got" = "$want" ] || fail "$name: the check gave $got, not $want"
done
# Build folders are not the tree's.
rm -rf "$work/tree"
mkdir -p "$work/tree/build-asan"
echo 'compare -metric AE a b null:' >"$work/tree/build-asan/x.sh"
/usr/bin/python3 "$check" "$work/tree" >/dev/null || fail "a build folder was checked"
echo "shot compare check passed"
