# Headless clients of the cluster, sourced by bench/cluster.sh: each client is the headless
# tool (arena-sim --online ... --json --events) in a namespace of its own, writing its event
# lines and its closing object to DIR/NAME.out. These read them back.
#
#   client_start NAME SEGMENT ADDRESS URL SECONDS [ARGS...]  starts one (pid in client_pid)
#                                (or client_prepare, then client_launch: see below)
#   client_last NAME [EVENT]     its last line (of that event), or nothing
#   client_final NAME            its closing object once it has ended, or nothing
#   client_joined NAME           true once it has been in a room
#   client_stop NAME             ends it (by its pid) if it still runs
#   json_field KEY LINE          the value of KEY in a line (text without its quotes)

declare -A client_pid=()
declare -A client_started=()
client_seed=0

client_out() { echo "$net_dir/$1.out"; }

client_start() {
  client_prepare "$1" "$2" "$3" && client_launch "$1" "${@:4}"
}

# The two halves of client_start, for a crowd that should set off together: its namespaces
# first, then the programs.
#   client_prepare NAME SEGMENT ADDRESS
#   client_launch NAME URL SECONDS [ARGS...]
client_prepare() {
  net_client "$1" "$3" "$2"
}

client_launch() {
  local name=$1 url=$2 seconds=$3
  shift 3
  client_seed=$((client_seed + 1))
  client_started[$name]=$(date +%s.%N)
  (net_run "$name" "$sim" --online "$url" --seconds "$seconds" --json --events \
    --seed "$client_seed" "$@" >"$(client_out "$name")" 2>"$net_dir/$name.err") &
  client_pid[$name]=$!
}

json_field() {
  sed -n "s/.*\"$1\": \(\"[^\"]*\"\|[^,}]*\).*/\1/p" <<<"$2" | sed 's/^"\(.*\)"$/\1/'
}

client_last() {
  local out
  out=$(client_out "$1")
  [ -f "$out" ] || return 0
  if [ $# -gt 1 ]; then
    grep "\"event\": \"$2\"" "$out" | tail -n 1
  else
    tail -n 1 "$out"
  fi
}

client_final() {
  local out
  out=$(client_out "$1")
  [ -f "$out" ] && grep -v '"event": ' "$out" | tail -n 1
}

client_running() {
  local pid=${client_pid[$1]:-}
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

client_joined() {
  [ -n "$(client_last "$1" joined)" ]
}

client_stop() {
  local pid=${client_pid[$1]:-}
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  return 0
}

# wait_for SECONDS COMMAND...: true as soon as COMMAND is, false once SECONDS have passed.
wait_for() {
  local until
  until=$(($(date +%s%N) + ${1%.*} * 1000000000))
  shift
  while ! "$@"; do
    [ "$(date +%s%N)" -ge "$until" ] && return 1
    sleep 0.2
  done
}
