# The local server of a checkout, sourced by ./arena (and by its test): the arena-server that
# ./arena starts for local play belongs to the checkout it was started from. Its data, log
# and pid file are under that checkout's build/; a server answering on the port that is not
# this checkout's own (another checkout's, or another program) is never taken for it.
#
# Needs $root (the checkout) and $local_server_port.
#   local_server_running        this checkout's server runs: its pid and port in
#                               $local_server_pid and $local_server_pid_port
#   local_server_answers        it runs, on $local_server_port, and answers
#   local_server_port_taken     something else answers on $local_server_port
#   leave_taken_port            when it does: says so, and the game's score addresses that
#                               named the port are unset (true then)
#   launch_local_server         starts it in the background and waits until it answers
#   stop_local_server [SECONDS] SIGTERM, then waits for it to finish its rooms and go
#   local_server_has_rooms      it serves the rooms (a WebSocket upgrade on /rooms answers 101)

local_server_dir="$root/build"
local_server_pid_file="$local_server_dir/local-server.pid"
local_server_data="$local_server_dir/local-server-data"
local_server_log="$local_server_dir/local-server.log"

# The pid file holds "PID PORT". The pid counts only while it is a live arena-server of this
# checkout's build/bin (a pid the system has since given to another program does not).
local_server_running() {
  local pid="" port=""
  local_server_pid=""
  local_server_pid_port=""
  if [ -f "$local_server_pid_file" ]; then
    read -r pid port <"$local_server_pid_file" || true
  fi
  if ! [[ "$pid" =~ ^[0-9]+$ ]] || ! local_server_is_ours "$pid"; then
    # No pid file, or a stale one (a server started before there were pid files): this
    # checkout's program serving the port is ours all the same.
    pid=$(local_server_find) || return 1
    port=$local_server_port
    echo "$pid $port" >"$local_server_pid_file"
  fi
  local_server_pid=$pid
  local_server_pid_port=$port
}

# Whether that process runs this checkout's build/bin/arena-server.
local_server_is_ours() {
  local exe ours
  exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
  exe=${exe% (deleted)} # rebuilt since it started: still the checkout's program
  ours=$(readlink -f "$root/build/bin/arena-server" 2>/dev/null) || return 1
  [ "$exe" = "$ours" ]
}

# The pid of a process of this checkout's program started with --port $local_server_port.
local_server_find() {
  local ours exe pid
  ours=$(readlink -f "$root/build/bin/arena-server" 2>/dev/null) || return 1
  while IFS= read -r exe; do
    pid=${exe#/proc/}
    pid=${pid%/exe}
    if tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -A1 -x -- --port | tail -1 |
      grep -qx -- "$local_server_port"; then
      echo "$pid"
      return 0
    fi
  done < <(find /proc -maxdepth 2 -path '/proc/[0-9]*/exe' \( -lname "$ours" -o -lname "$ours (deleted)" \) 2>/dev/null)
  return 1
}

# The first answer's Server header from the port, empty when nothing answers.
local_server_banner() {
  curl -s -m 2 -o /dev/null -D - "http://127.0.0.1:$local_server_port/healthz" 2>/dev/null |
    tr -d '\r' | sed -n 's/^[Ss]erver: //p' | head -1
}

local_server_answers() {
  local_server_running || return 1
  [ "$local_server_pid_port" = "$local_server_port" ] || return 1
  [ "$(local_server_banner)" = arena-server ]
}

# Something accepts connections on the port and it is not this checkout's server.
local_server_port_taken() {
  local code=0
  local_server_answers && return 1
  curl -s -m 2 -o /dev/null "http://127.0.0.1:$local_server_port/" 2>/dev/null || code=$?
  [ $code -ne 7 ] # 7: nothing listens there
}

# When something else answers on the port: says which port is busy (on stderr) and unsets the
# game's leaderboard and score addresses, which named that port, so that this checkout's scores
# never go into another checkout's data (the game then posts none); true then.
leave_taken_port() {
  local_server_port_taken || return 1
  echo "arena: port $local_server_port is taken, not by this checkout's local server (by another checkout's, or another program): it is left alone, and no score goes to it; ARENA_LOCAL_SERVER_PORT=<port> starts this checkout's on another port" >&2
  unset ARENA_LEADERBOARD_URL ARENA_SCORE_URL
}

# Starts the server (built already) in the background, plain HTTP on loopback; true once it
# answers. Two starts at once: the second finds the first's.
launch_local_server() {
  mkdir -p "$local_server_dir"
  (
    flock 8
    local_server_answers && exit 0
    nohup "$root/build/bin/arena-server" --http --port "$local_server_port" \
      --data "$local_server_data" >>"$local_server_log" 2>&1 </dev/null 8>&- &
    echo "$! $local_server_port" >"$local_server_pid_file"
    # Up to a minute: a loaded machine takes its time to start a program.
    local until=$((SECONDS + 60))
    while [ $SECONDS -lt $until ]; do
      local_server_answers && exit 0
      kill -0 "$!" 2>/dev/null || exit 1
      sleep 0.1
    done
    local_server_answers
  ) 8>"$local_server_dir/local-server.lock"
}

# Ends this checkout's server the way a deployment's is ended: SIGTERM, then its rooms in play
# finish (up to its drain time) before it goes. Says what it does on stderr.
stop_local_server() {
  local wait=${1:-45} pid
  if ! local_server_running; then
    echo "arena: this checkout's local server is not running" >&2
    rm -f "$local_server_pid_file"
    return 0
  fi
  pid=$local_server_pid
  echo "arena: stopping the local server (pid $pid, port $local_server_pid_port); rooms in play finish first" >&2
  kill -TERM "$pid" 2>/dev/null
  for ((t = 0; t < wait * 10; t++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      rm -f "$local_server_pid_file"
      echo "arena: the local server has stopped" >&2
      return 0
    fi
    if ((t > 0 && t % 50 == 0)); then
      echo "arena: still waiting for the local server (pid $pid) to finish its rooms" >&2
    fi
    sleep 0.1
  done
  echo "arena: the local server (pid $pid) did not stop within $wait s; a second signal ends it at once: kill -TERM $pid" >&2
  return 1
}

# A WebSocket handshake on /rooms answered 101. (curl then waits on the open socket until its
# time is up; only the status counts.)
local_server_has_rooms() {
  local code
  code=$(curl -s -m 1 -o /dev/null -w '%{http_code}' \
    -H 'Connection: Upgrade' -H 'Upgrade: websocket' -H 'Sec-WebSocket-Version: 13' \
    -H 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==' \
    "http://127.0.0.1:$local_server_port/rooms" 2>/dev/null || true)
  [ "$code" = 101 ]
}
