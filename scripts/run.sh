#!/usr/bin/env bash
# Sets up and starts Brevik (or, with the argument "tessane", Tessane) on the default database in
# build/programs.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-brevik}" in
  brevik | Brevik) program=Brevik ;;
  tessane | Tessane) program=Tessane ;;
  *) echo "usage: bash scripts/run.sh [brevik|tessane]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
bash scripts/build.sh
bin=build/programs
build/tools/kopr-setup "$bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting $program under Xvfb (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/$program"
fi
exec "$bin/$program"
