#!/usr/bin/env bash
# Sets up and starts Brevik on the default database in build/programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bin=build/programs
build/tools/kopr-setup "$bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Brevik under Xvfb (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/Brevik"
fi
exec "$bin/Brevik"
