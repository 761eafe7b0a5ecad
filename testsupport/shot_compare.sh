#!/bin/sh
# The one comparison of two pictures for every picture check of the tests.
# Prints how many pixels of PICTURE differ from REFERENCE by more than FUZZ
# (a share of the range such as 10%; 0, the default, counts every pixel
# that is not exactly the same) and writes the difference picture to DIFF
# when one is given. When the two cannot be compared it prints nothing,
# says why on standard error and exits with 2: a file is missing or is not
# a picture, the pictures differ in size (compare alone would compare only
# what they have in common, and find 0 pixels apart), or compare answers
# anything but a count. Its answer is the count or that failure, never a
# verdict: the caller holds the count against its limit.
# Usage: shot_compare.sh PICTURE REFERENCE [FUZZ [DIFF]]
set -u
if [ $# -lt 2 ] || [ $# -gt 4 ]; then
  echo "usage: shot_compare.sh PICTURE REFERENCE [FUZZ [DIFF]]" >&2
  exit 2
fi
picture=$1
reference=$2
fuzz=${3:-0}
diff=${4:-null:}

cannot() {
  echo "$picture cannot be compared with $reference: $*" >&2
  exit 2
}

# size FILE: its width x height, or the reason it has none.
size() {
  [ -e "$1" ] || cannot "$1 does not exist"
  [ -f "$1" ] && [ -r "$1" ] || cannot "$1 is not a readable file"
  found=$(identify -format '%wx%h\n' "$1" 2>&1) || cannot "$1 is not a picture: $found"
  case "$found" in
    *[!0-9x]* | '' | x* | *x) cannot "$1 is not one picture: $found" ;;
  esac
  echo "$found"
}
a=$(size "$picture") || exit 2
b=$(size "$reference") || exit 2
[ "$a" = "$b" ] || cannot "the pictures differ in size ($a against $b)"

# compare writes the count on standard error, in exponent form from a
# million on unless asked for more digits; it exits with 0 or 1 when it
# counted, with 2 when it could not.
status=0
answer=$(compare -precision 20 -metric AE -fuzz "$fuzz" "$picture" "$reference" "$diff" 2>&1 >/dev/null) || status=$?
[ "$status" -le 1 ] || cannot "compare failed ($status): $answer"
case "$answer" in
  '' | *[!0-9]*) cannot "compare answered \"$answer\", not a number of pixels" ;;
esac
echo "$answer"
