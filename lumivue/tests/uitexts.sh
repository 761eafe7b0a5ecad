# The texts the program shows, as it writes them to the file that
# LV_UI_TEXTLOG names ($texts, set by the caller): how many lines there
# are, the lines after the first N, the newest line of a kind and the
# centre of an entry of a "titles" or "items" line. Sourced, not run.
lines() { [ -f "$texts" ] && wc -l <"$texts" || echo 0; }
# The lines written after the first N.
since() { tail -n +$(($1 + 1)) "$texts"; }
# The newest line of the text log of that kind.
last_of() { grep -E "^$1[	|]" "$texts" 2>/dev/null | tail -1 | grep .; }
# The centre of the entry TEXT in a "titles" or "items" line: "X Y" in its window.
centre_of() {
  printf '%s\n' "$1" | cut -f2 | tr '|' '\n' | awk -v want="$2" '{
    split($0, f, " "); text = substr($0, length(f[1] f[2] f[3] f[4]) + 5)
    if (text == want) { print int((f[1] + f[3]) / 2), int((f[2] + f[4]) / 2); exit }
  }'
}
