#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the
# program's main job.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_TESTS=OFF >/dev/null
cmake --build build-release
if [ -x build-release/bin/lumivue ]; then
  exec build-release/bin/lumivue "$@"
fi
echo "Lumivue's foundation libraries are built in build-release/bin."
echo "The workstation program itself does not exist yet: there is nothing to run."
