#!/bin/sh
# The tests' one picture comparison (testsupport/shot_compare.sh) and the
# shell verdicts made from it (platform/tests/xvfb_pictures.sh), on
# pictures that ImageMagick makes: a picture held against a reference that
# is missing, of another size, not a picture, or another picture never
# passes, and a close one passes within its limit.
# Usage: shot_compare_test.sh OUTPUT-FOLDER
set -u
out=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
shot_compare="$root/testsupport/shot_compare.sh"
. "$root/platform/tests/xvfb_pictures.sh"
rm -rf "$out"
mkdir -p "$out"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

convert -size 470x110 xc:'#00FF00' "$out/green.png"
convert -size 470x110 xc:'#FF0000' "$out/red.png"
# Their overlap alone is the same: compare by itself answers 0.
convert -size 400x100 xc:'#00FF00' "$out/small.png"
convert "$out/green.png" -fill '#FF0000' -draw 'point 5,5' "$out/dot.png"
convert "$out/green.png" -fill '#10FF10' -draw 'rectangle 0,0 9,9' "$out/faint.png"
convert -size 1280x1024 xc:'#00FF00' "$out/big_green.png"
convert -size 1280x1024 xc:'#FF0000' "$out/big_red.png"
echo "not a picture" >"$out/text.png"
head -c 60 "$out/green.png" >"$out/cut.png"
mkdir "$out/folder.png"

# picture | reference | fuzz | the count printed, or "cannot" with a word of the reason
while IFS='|' read -r picture reference fuzz want reason; do
  answer=$(sh "$shot_compare" "$out/$picture" "$out/$reference" "$fuzz" 2>"$out/why.txt")
  status=$?
  case "$want" in
    cannot)
      [ "$status" = 2 ] && [ -z "$answer" ] && grep -q "$reason" "$out/why.txt" ||
        fail "$picture against $reference: exit $status, answer '$answer', $(cat "$out/why.txt"); want exit 2 and '$reason'"
      ;;
    *)
      [ "$status" = 0 ] && [ "$answer" = "$want" ] ||
        fail "$picture against $reference: exit $status, answer '$answer' ($(cat "$out/why.txt")); want $want"
      ;;
  esac
done <<'CASES'
green.png|green.png|0|0|
green.png|red.png|0|51700|
green.png|dot.png|10%|1|
green.png|faint.png|0|100|
green.png|faint.png|10%|0|
big_green.png|big_red.png|10%|1310720|
green.png|missing.png|0|cannot|missing.png does not exist
missing.png|green.png|0|cannot|missing.png does not exist
green.png|small.png|0|cannot|differ in size (470x110 against 400x100)
green.png|text.png|0|cannot|text.png is not a picture
cut.png|green.png|0|cannot|cut.png is not a picture
green.png|folder.png|0|cannot|folder.png is not a readable file
green.png|green.png|no-such-fuzz|cannot|compare
CASES

# The difference picture is written where asked.
sh "$shot_compare" "$out/green.png" "$out/dot.png" 0 "$out/diff.png" >/dev/null &&
  [ "$(identify -format '%wx%h' "$out/diff.png")" = 470x110 ] || fail "no difference picture"
sh "$shot_compare" "$out/green.png" 2>/dev/null && fail "one picture was compared"

# The verdicts: within its limit only a picture that could be compared.
within "$out/green.png" "$out/dot.png" 10% 2 >/dev/null || fail "one pixel apart is not within 2"
within "$out/green.png" "$out/dot.png" 10% 1 >/dev/null && fail "one pixel apart is within 1"
within "$out/green.png" "$out/red.png" 10% 300 >/dev/null && fail "green is within 300 of red"
# Those that cannot be compared are within no limit.
for reference in small.png missing.png text.png; do
  within "$out/green.png" "$out/$reference" 10% 1000000 >/dev/null && fail "green is within 1000000 of $reference"
done
same "$out/green.png" "$out/green.png" || fail "a picture is not the same as itself"
for other in dot.png small.png missing.png text.png; do
  same "$out/green.png" "$out/$other" && fail "green is the same as $other"
done

echo "$failures failure(s)"
[ "$failures" = 0 ]
