# Sourced by the tests that run the real TarselIP in a real X server: a
# scratch folder $work, removed at exit with the server; fail; and
# start_xvfb SIZE ON_FAILURE, which starts Xvfb on a screen of SIZE
# (1280x1024) and sets $display and an XDG_RUNTIME_DIR folder
# $work/runtime. A server that does not start is a failure (ON_FAILURE
# fail) or a skip (skip, exit status 77). Without Xvfb the test is skipped.

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (Debian package xvfb); skipped."
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

xvfb_failed() {
  if [ "$2" = skip ]; then
    echo "$1; skipped."
    exit 77
  fi
  fail "$1"
}

# Xvfb picks a free display number by itself (so parallel runs do not
# collide) and writes it out once it accepts clients.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -wr 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do
    [ -s "$work/display" ] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      cat "$work/xvfb.log" >&2
      xvfb_failed "Xvfb did not start" "$2"
    fi
    sleep 0.1
  done
  [ -s "$work/display" ] || xvfb_failed "Xvfb gave no display number" "$2"
  display=":$(tr -d '[:space:]' <"$work/display")"
  mkdir -m 700 "$work/runtime"
}
