#!/bin/sh
# Runs check.py in a virtual X display with a D-Bus session of its own, where
# the accessibility bus starts on demand. Exit 77 (skipped) without the tools.
# Debian's own interpreter, as python3-pyatspi is installed for it.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
for tool in xvfb-run dbus-run-session "$python"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 77; }
exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$python" "$(dirname "$0")/check.py" "$1"
