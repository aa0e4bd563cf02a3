#!/usr/bin/env bash
# The Wine side of a Windows build folder (one made by
# scripts/build-windows.sh):
#   wine-prefix.sh BUILD prepare [null|x11]   make the prefix, pick the driver
#   wine-prefix.sh BUILD start                keep a wineserver running
#   wine-prefix.sh BUILD stop                 end it and every Wine process
# "null" is the graphics driver for tests: windows exist, nothing is drawn,
# no display is needed. "x11" draws on $DISPLAY (screenshots).
# Wine's own output goes to BUILD/wine/wine.log: a background process that
# holds a pipe open would keep CTest or a caller waiting for ever.
set -euo pipefail
build="$(cd "$1" && pwd)"
. "$build/wine-env.sh" 2>/dev/null  # bash warns where the locale is missing
log="$build/wine/wine.log"
mkdir -p "$HOME/Desktop" "$(dirname "$WINEPREFIX")"

case "$2" in
  prepare)
    driver="${3:-null}"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # The Desktop folder of the prefix is $HOME/Desktop, which must exist
      # before the prefix is made.
      DISPLAY= wine wineboot --init >>"$log" 2>&1 </dev/null
      wineserver -w
    fi
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$driver" /f >>"$log" 2>&1 </dev/null
    wineserver -w
    ;;
  start)
    wineserver -p >>"$log" 2>&1 </dev/null
    wine wineboot >>"$log" 2>&1 </dev/null
    ;;
  stop)
    wineserver -k >>"$log" 2>&1 </dev/null || true
    ;;
  *)
    echo "usage: $0 BUILD prepare [null|x11] | start | stop" >&2
    exit 2
    ;;
esac
