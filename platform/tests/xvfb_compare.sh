# Sourced by the scripts that check a window's grabs on the Xvfb display
# that xvfb_session.sh made, grabbed with ImageMagick's import and compared
# by its $shot_compare. The caller sets $out (the output folder), $pid (the
# program, whose output goes to $out/program.txt), $id (its window) and
# $refs (the folder of reference pictures).

# fail MESSAGE: says what failed and what the program printed, stops it
# and ends the script.
fail() {
  echo "FAILED: $*"
  cat "$out/program.txt"
  kill "$pid" 2>/dev/null || true
  exit 1
}

# grab NAME: the window's picture in $out/NAME.png once two grabs agree.
# On a loaded display a grab can fail for a moment ("Resource temporarily
# unavailable") while the window is being reconfigured: it counts as a
# picture that has not settled yet.
grab() {
  rm -f "$out/$1.png"
  tries=0
  while :; do
    sleep 0.2
    if ! import -window "$id" "$out/next.png" 2>"$out/import.txt"; then
      tries=$((tries + 1))
      [ "$tries" -lt 50 ] || fail "the window could not be grabbed: $(cat "$out/import.txt")"
      continue
    fi
    if same "$out/next.png" "$out/$1.png"; then break; fi
    mv "$out/next.png" "$out/$1.png"
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || fail "the picture of $1 never settled"
  done
}
# differ A B [FUZZ]: $n becomes how many pixels of two pictures differ by
# more than FUZZ (0); pictures that cannot be compared (one missing or not
# a picture, or of another size than the other) fail the script.
differ() {
  n=$(sh "$shot_compare" "$1" "$2" "${3:-0}" 2>"$out/compare.txt") || fail "$(cat "$out/compare.txt")"
}
# reference GRAB NAME [FUZZ [LIMIT]]: fewer than LIMIT (50) pixels of the
# window's grab NAME differ from the reference picture by more than FUZZ
# (10%), once the window has had time to finish painting; with
# LV_UPDATE_REFERENCE=1 the grab replaces the reference instead.
reference() {
  if [ "${LV_UPDATE_REFERENCE:-}" = 1 ]; then
    cp "$out/$1.png" "$refs/$2"
    echo "reference updated: $refs/$2"
    return
  fi
  # On a loaded machine two grabs can agree while the window is still
  # being painted (the program has not run between them): a grab that
  # differs is taken again, for up to half a minute, before it fails.
  waited=0
  while :; do
    differ "$out/$1.png" "$refs/$2" "${3:-10%}"
    [ "$n" -lt "${4:-50}" ] && break
    [ "$waited" -lt 30 ] || break
    sleep 1
    waited=$((waited + 1))
    grab "$1"
  done
  echo "$1 against $2: $n pixels differ by more than ${3:-10%}"
  [ "$n" -lt "${4:-50}" ] || fail "$1 does not match $2 ($n pixels differ)"
}
