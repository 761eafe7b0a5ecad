# What the program's shell tests share: failures counted, named checks, a
# bounded wait, the program ($program) started into $pid with its output in
# $root/out.txt, whether it has ended, its exit code, the log ($log) read in
# order, a window's default button pressed and a grab compared with its
# reference (the caller sets $here, the tests' folder). Sourced, not run.
failures=0
# A failure shows the end of the case's log, and of what the program last
# printed (a sanitizer's report, say), where there are such.
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
  [ -n "${log:-}" ] && [ -f "$log" ] && tail -n 5 "$log" | sed 's/^/  log: /'
  [ -n "${code:-}" ] && echo "  the last exit code: $code"
  [ -n "${root:-}" ] && [ -s "$root/out.txt" ] && tail -n 40 "$root/out.txt" | sed 's/^/  out: /'
  return 0
}
check() { if eval "$2"; then echo "ok: $1"; else fail "$1"; fi; }
# Waits until the command succeeds, at most the given number of tries (300,
# a minute at the least).
wait_for() {
  tries=0
  while ! eval "$1" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -gt "${2:-300}" ] && return 1
    sleep 0.2
  done
}
# Ended, or ended and not yet reaped.
finished() { state=$(ps -o stat= -p "$pid"); [ -z "$state" ] || [ "${state#Z}" != "$state" ]; }
# Still running, with no sanitizer report or fatal signal in its output.
running() { ! finished && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"; }
start() { "$program" "$@" >"$root/out.txt" 2>&1 & pid=$!; }
# The exit code into $code (the shell that started the program must wait).
reap() { wait "$pid"; code=$?; }
# The log's lines in order: each pattern after the one before.
in_order() { awk -v pats="$1" 'BEGIN { n = split(pats, p, "|"); i = 1 } i <= n && index($0, p[i]) { i++ } END { exit i <= n }' "$log"; }
# Return in the last visible window of that name.
press_on() { w=$(xdotool search --onlyvisible --name "$1" | tail -1); xdotool windowfocus --sync "$w" 2>/dev/null; xdotool key Return; }
# apart PICTURE REFERENCE: $n becomes how many pixels of the picture differ
# from the reference by more than 10%; false when the two cannot be
# compared (one missing or not a picture, or another size than the other),
# the reason then in compare.txt beside the grabs.
shot_compare="$here/../../testsupport/shot_compare.sh"
apart() { n=$(sh "$shot_compare" "$1" "$2" 10% 2>"$LV_XVFB_OUT/compare.txt"); }
