# Sourced by the scripts that grab a program's window on the Xvfb display
# that xvfb_session.sh made: starts $program (with $argument when it is
# not empty), waits for the visible window titled $title, grabs it with
# ImageMagick's import into $out/shot.png once its painting has settled
# (two grabs the same), closes it with a real Escape key and fails unless
# the program then ends with 0.
if [ -n "$argument" ]; then "$program" "$argument" >"$out/program.txt" 2>&1 & else "$program" >"$out/program.txt" 2>&1 & fi
pid=$!
id=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
if [ -z "$id" ]; then
  echo "the window did not appear"; cat "$out/program.txt"; kill "$pid" 2>/dev/null; exit 1
fi
# Painting goes on after the window maps: wait until two grabs agree, and
# (for up to a minute) until the picture has more than one colour, since
# a window mapped but not yet painted grabs as one black area twice over.
import -window "$id" "$out/previous.png"
tries=0
blank=0
while :; do
  sleep 0.2
  import -window "$id" "$out/shot.png"
  if same "$out/shot.png" "$out/previous.png"; then
    [ "$(identify -format %k "$out/shot.png")" -gt 1 ] && break
    blank=$((blank + 1))
    if [ "$blank" -ge 300 ]; then echo "the window stayed one colour"; break; fi
    continue
  fi
  tries=$((tries + 1))
  if [ "$tries" -ge 50 ]; then echo "the window's picture never settled"; break; fi
  cp "$out/shot.png" "$out/previous.png"
done

# Real input: Escape closes the window, and the program exits with 0.
xdotool windowfocus --sync "$id"
xdotool key Escape
status=0
wait "$pid" || status=$?
cat "$out/program.txt"
if [ "$status" -ne 0 ]; then echo "the program ended with $status, not by the window's Escape"; exit 1; fi
