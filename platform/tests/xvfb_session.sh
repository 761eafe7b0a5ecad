# Sourced by the scripts that show windows on a fresh Xvfb display, with
# out naming their output folder: makes it anew with a private runtime
# folder, and runs the calling script again, with its arguments, inside
# its own Xvfb server on one screen of 1024 x 768.
rm -rf "$out"
mkdir -p "$out/runtime"
chmod 700 "$out/runtime"
export XDG_RUNTIME_DIR="$out/runtime"
export QT_QPA_PLATFORM=xcb

if [ "${LV_SHOT_INNER:-}" != 1 ]; then
  # The calling script lies in platform/tests or in another module's tests.
  xvfb_run=$(dirname "$0")/xvfb_run.sh
  [ -f "$xvfb_run" ] || xvfb_run=$(dirname "$0")/../../platform/tests/xvfb_run.sh
  LV_SHOT_INNER=1 exec sh "$xvfb_run" "-screen 0 1024x768x24 -nolisten tcp" sh "$0" "$@"
fi

# Every picture of these scripts (two folders below the source tree's top)
# is compared by the tests' one picture comparison.
shot_compare="$(cd "$(dirname "$0")/../.." && pwd)/testsupport/shot_compare.sh"
. "$(dirname "$shot_compare")/../platform/tests/xvfb_pictures.sh"
