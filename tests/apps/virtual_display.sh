# An X server of the test's own for the desktop game's tests, sourced by them:
#   start_virtual_display DIR [WIDTHxHEIGHT]   sets DISPLAY and XAUTHORITY, or says why not
#   stop_virtual_display                       ends it (by its process id) and waits for it
# Xvfb picks a free display itself and writes its number to a pipe once it accepts clients,
# which is when we go on: no guessing of a free number, and no readiness signal that a busy
# machine can deliver before anyone waits for it (xvfb-run's SIGUSR1 can come before its shell
# reaches `wait`, and it then waits for the server to end: a run that hangs until its bound).
# Clients need the cookie in DIR/Xauthority; the server's own output goes to DIR/xvfb.log.

virtual_display_pid=

start_virtual_display() {
  local dir=$1 screen=${2:-1280x1024}
  local cookie display=
  cookie=$(mcookie)
  # The server takes every cookie of its file whatever display it names; a client looks for
  # its own display's, added once the number is known.
  touch "$dir/Xauthority"
  xauth -f "$dir/Xauthority" add :0 . "$cookie" 2>>"$dir/xvfb.log"
  rm -f "$dir/displayfd"
  mkfifo "$dir/displayfd"
  # -noreset: the games of one test come and go on the same server, never during its reset.
  Xvfb -displayfd 3 -auth "$dir/Xauthority" -screen 0 "${screen}x24" -nolisten tcp -noreset \
    3>"$dir/displayfd" >>"$dir/xvfb.log" 2>&1 &
  virtual_display_pid=$!
  # The bound only limits how long a server that cannot start takes to fail.
  if ! read -r -t 60 display <"$dir/displayfd" || [ -z "$display" ]; then
    echo "Xvfb did not start: $(tail -5 "$dir/xvfb.log")"
    stop_virtual_display
    return 1
  fi
  xauth -f "$dir/Xauthority" add ":$display" . "$cookie" 2>>"$dir/xvfb.log"
  export DISPLAY=":$display" XAUTHORITY="$dir/Xauthority"
}

stop_virtual_display() {
  if [ -n "$virtual_display_pid" ]; then
    kill -TERM "$virtual_display_pid" 2>/dev/null || true
    wait "$virtual_display_pid" 2>/dev/null || true
    virtual_display_pid=
  fi
}
