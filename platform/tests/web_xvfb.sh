#!/bin/sh
# Runs a test program of the web browser under Xvfb (xvfb_monitors.sh).
# The sandbox is the web module's to decide (off for root alone), as in the
# program. Software drawing: Xvfb has no GPU.
# Usage: web_xvfb.sh PROGRAM OUTPUT-FOLDER [ARGUMENTS...]
# Under AddressSanitizer: Chromium (not built with it) frees some objects
# through a base of another size, and keeps its singletons to the end.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:new_delete_type_mismatch=0:detect_leaks=0"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu ${QTWEBENGINE_CHROMIUM_FLAGS:-}"
exec sh "$(dirname "$0")/xvfb_monitors.sh" "$@"
