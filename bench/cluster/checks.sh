# The checks of bench/cluster.sh, run in this order on the cluster it has built; each prints
# its line (check=<name> ok=<0|1> ...figures) and sets failed=1 when it does not hold. Every
# wait has a bound; nothing waits for a fixed time except the 10 s Redis is cut off.
#
#   check_joins          the crowd (M clients) joins at once: all get a room, rooms fill
#                        before new ones open, none holds more than its 10 players (the
#                        crowd stays, as the rooms in play of the checks after it)
#   check_far_client     clients behind 150 ms ± 30 ms each way: the others' vehicles move
#                        smoothly on them, and each of their kills is credited once
#   check_redis_lost     Redis cut off for 10 s: running rooms play on, joins fail with the
#                        connect-failed cause, and succeed again once it is back
#   check_server_killed  one server killed (SIGKILL): its clients go back to the lobby (and
#                        try again from there), its entries lapse at most the directory's
#                        expiry after the kill and are never listed past that (both in
#                        Redis's clock), new joins go to the others

room_capacity=10
crowd=()
joins_per_s=0
dead_server_gone_s=n/a
client_count=0
alive_servers=()

# The next client's address, in `address` (the crowd and the probes; the far ones have theirs).
next_address() {
  client_count=$((client_count + 1))
  address="10.201.$((1 + client_count / 250)).$((1 + client_count % 250))"
}

# The server a client asks first: the servers still up, in turn.
entry_url() {
  local n=${#alive_servers[@]}
  echo "${server_url[${alive_servers[$(($1 % n))]}]}"
}

now() { date +%s.%N; }
# calc EXPRESSION: awk's arithmetic, three decimals.
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
# cpu_ticks: the machine's busy and total CPU ticks so far ("busy total"), from /proc/stat.
cpu_ticks() {
  awk '/^cpu / { idle = $5 + $6; total = 0; for (i = 2; i <= NF; i++) total += $i
                 print total - idle, total; exit }' /proc/stat
}
# busy_share "BUSY0 TOTAL0" "BUSY1 TOTAL1": the share of the CPU in use between the samples.
busy_share() {
  local b0 t0 b1 t1
  read -r b0 t0 <<<"$1"
  read -r b1 t1 <<<"$2"
  calc "(($t1 - $t0) > 0 ? ($b1 - $b0) / ($t1 - $t0) : 0)"
}
# float_le A B: A <= B
float_le() { awk "BEGIN { exit !($1 <= $2) }"; }

report() {
  local name=$1 ok=$2
  shift 2
  echo "check=$name ok=$ok $*"
  [ "$ok" = 1 ] || failed=1
}

# Whether check $1 was asked for (--checks); the crowd joins all the same, for the others.
selected() {
  [[ ",$checks," == *",$1,"* ]]
}

report_skip() {
  echo "check=$1 ok=0 skipped=1 why=\"$needs_redis\""
}

all_joined() {
  local n
  for n in "$@"; do
    client_joined "$n" || return 1
  done
}

# The first line after a "lost" event that came after the line count lines_at_kill[NAME]
# (check_server_killed's) that shows the client back in the lobby: a status line there, or a
# room joined again (from the lobby, which a client redirected to the killed server leaves
# for its own server's room within the second between two status lines); or nothing.
lobby_after_kill() {
  tail -n +$((${lines_at_kill[$1]} + 1)) "$(client_out "$1")" |
    sed -n '/"event": "lost"/,$p' |
    grep -E '"event": "joined"|"event": "status", "wall": [0-9.]+, "scene": "room_name"' |
    head -n 1
}

back_in_lobby() {
  local n
  for n in "$@"; do
    [ -n "$(lobby_after_kill "$n")" ] || return 1
  done
}

# Joined, told that connecting failed, or ended: the attempt is over either way.
all_settled() {
  local n
  for n in "$@"; do
    client_joined "$n" || [ -n "$(client_last "$n" connect_failed)" ] || ! client_running "$n" ||
      return 1
  done
}

# A client that still plays in a room, by its last status line.
in_room_now() {
  client_running "$1" && [ "$(json_field in_room "$(client_last "$1" status)")" = true ]
}

probe_count=0
# start_probes COUNT SECONDS: COUNT more clients on the near segment; names in `probes`.
start_probes() {
  local k
  probes=()
  for ((k = 0; k < $1; k++)); do
    probe_count=$((probe_count + 1))
    next_address
    client_start "p$probe_count" near "$address" "$(entry_url "$probe_count")" "$2" ||
      return 1
    probes+=("p$probe_count")
  done
}

stop_all() {
  local n
  for n in "$@"; do
    client_stop "$n"
  done
}

check_joins() {
  local k t0 n line key at last=0 joined=0 largest=0 rooms expected window ok=0
  local -A in_room=()
  for ((k = 1; k <= servers_run; k++)); do
    alive_servers+=("$k")
  done
  for ((k = 0; k < clients; k++)); do
    next_address
    client_prepare "c$k" near "$address" || {
      report joins 0 "clients=$clients why=\"no namespace for client $k\""
      return
    }
    crowd+=("c$k")
  done
  t0=$(now)
  for ((k = 0; k < clients; k++)); do
    client_launch "c$k" "$(entry_url "$k")" 900
  done
  wait_for $((60 + clients / 5)) all_joined "${crowd[@]}"
  for n in "${crowd[@]}"; do
    line=$(client_last "$n" joined)
    [ -n "$line" ] || continue
    joined=$((joined + 1))
    key="$(json_field server "$line") $(json_field room "$line")"
    in_room[$key]=$((${in_room[$key]:-0} + 1))
    at=$(calc "${client_started[$n]} + $(json_field joined_after_s "$line") - $t0")
    float_le "$at" "$last" || last=$at
  done
  for key in "${!in_room[@]}"; do
    [ "${in_room[$key]}" -gt "$largest" ] && largest=${in_room[$key]}
  done
  rooms=${#in_room[@]}
  expected=$(((clients + room_capacity - 1) / room_capacity))
  window=$last
  float_le "$window" 0.001 && window=0.001
  joins_per_s=$(calc "$joined / $window")
  selected joins || return 0
  [ "$joined" = "$clients" ] && [ "$rooms" = "$expected" ] && [ "$largest" -le $room_capacity ] &&
    ok=1
  report joins $ok "clients=$clients joined=$joined rooms=$rooms rooms_needed=$expected" \
    "largest_room=$largest all_in_s=$(calc "$last") joins_per_s=$joins_per_s"
}

far_clients=4
far_bound_s=180
far_launched=0
far=()
declare -A far_alive_seen=()
# One more far client (a new life once one's vehicle is gone: kills come from live ones).
launch_far() {
  local k=$far_launched
  far_launched=$((far_launched + 1))
  client_start "f$k" far "10.201.100.$((k + 1))" "$(entry_url "$k")" 600 || return 1
  far+=("f$k")
}

check_far_client() {
  local k n line t0 kills=0 without=0 first_kill="" still_max=0 watched=0 smooth=1 ok=0
  local in_room_s shares=""
  local playing=()
  for ((k = 0; k < far_clients; k++)); do
    launch_far || {
      report far_client 0 "why=\"far client $k could not be started\""
      return
    }
  done
  playing=("${far[@]}")
  local ticks0
  ticks0=$(cpu_ticks)
  t0=$(date +%s)
  # Until a kill has been made and a few seconds more have passed (a kill credited twice
  # would show by then), or the bound. A client whose vehicle is gone (or which ended) makes
  # way for a new one while there is time for it to play.
  while [ $(($(date +%s) - t0)) -lt $far_bound_s ]; do
    kills=0
    local still_playing=()
    for n in "${far[@]}"; do
      line=$(client_last "$n" status)
      [ -n "$line" ] && kills=$((kills + $(json_field kills_by_player "$line")))
    done
    for n in "${playing[@]}"; do
      line=$(client_last "$n" status)
      [ "$(json_field player_alive "$line")" = true ] && far_alive_seen[$n]=1
      if ! client_running "$n" || { [ -n "${far_alive_seen[$n]:-}" ] &&
        [ "$(json_field player_alive "$line")" = false ]; }; then
        client_stop "$n"
        if [ $(($(date +%s) - t0)) -lt $((far_bound_s - 30)) ] && launch_far; then
          still_playing+=("${far[-1]}")
        fi
      else
        still_playing+=("$n")
      fi
    done
    playing=("${still_playing[@]}")
    if [ "$kills" -gt 0 ] && [ -z "$first_kill" ]; then
      first_kill=$(date +%s)
    fi
    [ -n "$first_kill" ] && [ $(($(date +%s) - first_kill)) -ge 5 ] && break
    [ ${#playing[@]} = 0 ] && break
    sleep 1
  done
  stop_all "${far[@]}"
  kills=0
  for n in "${far[@]}"; do
    line=$(client_last "$n" status)
    [ -n "$line" ] || continue
    kills=$((kills + $(json_field kills_by_player "$line")))
    without=$((without + $(json_field kills_without_victim "$line")))
    # Smoothness counts for a client that watched others' vehicles for 10 s at least, in
    # its room (a frame counts once for each vehicle it shows: many at once in a full room,
    # so the frames alone say little of how long it watched; the first second, when the
    # copies come and wait for their first updates, weighs too much in a short stay).
    in_room_s=$(calc "$(json_field wall "$line") - $(json_field joined_after_s "$line")")
    if float_le 10 "$in_room_s" && [ "$(json_field remote_frames "$line")" -ge 600 ]; then
      watched=$((watched + 1))
      shares+="${shares:+,}$(json_field remote_still_share "$line")"
      float_le "$(json_field remote_still_share "$line")" "$still_max" ||
        still_max=$(json_field remote_still_share "$line")
    fi
  done
  # The machine's CPU in use meanwhile, shown beside the figure.
  local busy
  busy=$(busy_share "$ticks0" "$(cpu_ticks)")
  float_le "$still_max" "$far_still_bound" || smooth=0
  [ "$watched" -gt 0 ] && [ $smooth = 1 ] && [ "$kills" -gt 0 ] && [ "$without" = 0 ] && ok=1
  report far_client $ok "clients=$far_launched delay_ms=150+-30 watched=$watched" \
    "remote_still_share_max=$still_max bound=$far_still_bound still_shares=${shares:-none}" \
    "cpu_busy=$busy kills=$kills kills_without_victim=$without"
}
# The share of frames in which a remote vehicle may stand still, waiting for the network.
# Gliding between the last two updates, a copy waits only when an update comes late (the
# jitter); taking each update as it comes, it would stand still in two frames of three (20
# updates a second at 60 frames). Measured over 10 s and more in the room: about 0.07 on
# loopback, 0.09 to 0.16 behind 150 ± 30 ms (updates that the jitter bunches leave a glide
# short), the same with the machine's CPU 98 % busy.
far_still_bound=0.4

check_redis_lost() {
  if [ $with_redis = 0 ]; then
    report_skip redis_lost
    return
  fi
  local n live=() kept=0 failed_joins=0 cause="" rejoined=0 rejoin_s=n/a tp tl ok=0 line
  local -A before=()
  for n in "${crowd[@]}"; do
    if in_room_now "$n"; then
      live+=("$n")
      before[$n]=$(json_field bytes_received "$(client_last "$n" status)")
    fi
  done
  net_partition redis on
  tp=$(date +%s)
  # Joins while Redis is away: each ends with the cause the match room logs, in no room.
  sleep 2
  start_probes 3 8
  local lost_probes=("${probes[@]}")
  wait_for 20 all_settled "${lost_probes[@]}"
  stop_all "${lost_probes[@]}"
  for n in "${lost_probes[@]}"; do
    line=$(client_last "$n")
    if ! client_joined "$n" && [ -n "$(json_field connect_failed_cause "$line")" ]; then
      failed_joins=$((failed_joins + 1))
      cause=$(json_field connect_failed_cause "$line")
    fi
  done
  while [ $(($(date +%s) - tp)) -lt 10 ]; do
    sleep 0.2
  done
  # The rooms that were playing: still in them, still receiving, as Redis comes back.
  for n in "${live[@]}"; do
    line=$(client_last "$n" status)
    if in_room_now "$n" && [ "$(json_field bytes_received "$line")" -gt "${before[$n]}" ]; then
      kept=$((kept + 1))
    elif [ -z "$(json_field disconnect_cause "$line")" ] &&
      [ "$(json_field player_alive "$line")" = false ]; then
      # Its player died: its match ends by itself, and the next one waits for Redis.
      kept=$((kept + 1))
    fi
  done
  net_partition redis off
  tl=$(now)
  # Joins once it is back: attempts of three clients each, for 45 s at most.
  local attempt=0 until=$(($(date +%s) + 45))
  while [ "$(date +%s)" -lt "$until" ]; do
    attempt=$((attempt + 1))
    start_probes 3 30
    wait_for 20 all_settled "${probes[@]}"
    if all_joined "${probes[@]}"; then
      rejoined=3
      rejoin_s=$(calc "$(now) - $tl")
      stop_all "${probes[@]}"
      break
    fi
    stop_all "${probes[@]}"
    sleep 1
  done
  [ ${#live[@]} -gt 0 ] && [ "$kept" = ${#live[@]} ] && [ $failed_joins = 3 ] && [ $rejoined = 3 ] &&
    ok=1
  report redis_lost $ok "rooms_kept_playing=$kept/${#live[@]} joins_failed_while_lost=$failed_joins/3" \
    "cause=${cause:-none} joins_after=$rejoined/3 rejoin_s=$rejoin_s attempts=$attempt"
}

# The id under which server $1 is in the directory, found by its address.
directory_id() {
  local key
  for key in $(redis_cli --scan --pattern 'arena:server:*'); do
    if [ "$(redis_cli hget "$key" address)" = "${server_url[$1]}" ]; then
      echo "${key#arena:server:}"
      return
    fi
  done
}

# Redis's clock in ms, the one the directory's scores and expiries count in.
redis_ms() {
  redis_cli time | awk 'NR == 1 { s = $1 } NR == 2 { printf "%.0f", s * 1000 + int($1 / 1000) }'
}

# Whether the directory still offers server $1 or its rooms at Redis time $2: its entries, or
# its place among the servers while that has not lapsed (the score is when it does).
directory_has() {
  [ "$(redis_cli exists "arena:rooms:$1" "arena:server:$1")" != 0 ] && return 0
  local until
  until=$(redis_cli zscore arena:servers "$1")
  [ -n "$until" ] || return 1
  awk "BEGIN { exit !($until > $2) }"
}

# Now and when the entries of server $1 lapse, in Redis's ms, read at one moment of its
# clock ("NOW LAPSE"): its place among the servers, the expiry of its record and its rooms.
# LAPSE is 0 when none is left.
directory_lapse() {
  redis_cli eval "local t = redis.call('TIME')
    local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
    local at = tonumber(redis.call('ZSCORE', KEYS[1], ARGV[1]) or 0)
    for i = 2, #KEYS do
      local ttl = redis.call('PTTL', KEYS[i])
      if ttl >= 0 and now + ttl > at then at = now + ttl end
    end
    return {now, at}" 3 arena:servers "arena:server:$1" "arena:rooms:$1" "$1" | tr '\n' ' '
}

# The server with the most players still in play, in `victim` (their count in `most`).
pick_victim() {
  local n k line count
  local -A on=()
  victim=${alive_servers[0]}
  most=0
  for n in "$@"; do
    in_room_now "$n" || continue
    line=$(client_last "$n" status)
    [ "$(json_field player_alive "$line")" = true ] || continue
    for k in "${alive_servers[@]}"; do
      [ "$(json_field server "$line")" = "${server_url[$k]}" ] && on[$k]=$((${on[$k]:-0} + 1))
    done
  done
  for k in "${alive_servers[@]}"; do
    count=${on[$k]:-0}
    [ "$count" -gt "$most" ] && most=$count && victim=$k
  done
}

# Each of these plays a vehicle now, by its last status line.
all_alive() {
  local n
  for n in "$@"; do
    [ "$(json_field player_alive "$(client_last "$n" status)")" = true ] || return 1
  done
}

# The servers' directory expiry (their default): a server's entries lapse this long after the
# refresh that wrote them.
directory_expiry_ms=3000

check_server_killed() {
  local n victim most k id="" gone_s=n/a back=0 on_survivors=0 ok=0 line
  local victims=() left=()
  # A crowd that has played a while has lost vehicles, and a player whose vehicle is gone says
  # nothing of the kill: the victim is the server with the most players still in play, and
  # when none is left anywhere a few fresh players join first.
  pick_victim "${crowd[@]}"
  if [ "$most" = 0 ] && start_probes 5 120; then
    wait_for 60 all_alive "${probes[@]}"
    crowd+=("${probes[@]}")
    pick_victim "${crowd[@]}"
  fi
  # Its players still in play: one whose vehicle is gone is sent home by the match itself a
  # minute later, whatever the server does, so it is not counted.
  for n in "${crowd[@]}"; do
    line=$(client_last "$n" status)
    in_room_now "$n" && [ "$(json_field server "$line")" = "${server_url[$victim]}" ] &&
      [ "$(json_field player_alive "$line")" = true ] && victims+=("$n")
  done
  # Where each one's output stands at the kill: what it says of the kill comes after.
  local -A lines_at_kill=()
  for n in "${victims[@]}"; do
    lines_at_kill[$n]=$(wc -l <"$(client_out "$n")")
  done
  [ $with_redis = 1 ] && id=$(directory_id "$victim")
  kill -KILL "${server_pid[$victim]}"
  { wait "${server_pid[$victim]}"; } 2>/dev/null
  # From here on it refreshes nothing: its entries lapse by Redis's expiry, each at most the
  # servers' expiry after the last refresh it made, which came before the kill.
  local tk_ms="" lapse_ms="" gone_ms="" kept_late=0 t_ms
  if [ -n "$id" ]; then
    read -r tk_ms lapse_ms <<<"$(directory_lapse "$id")"
    [ "${lapse_ms:-0}" -gt 0 ] || lapse_ms=""
  fi
  for k in "${alive_servers[@]}"; do
    [ "$k" != "$victim" ] && left+=("$k")
  done
  alive_servers=("${left[@]}")
  if [ -n "$id" ]; then
    # Polled often, each poll at a time of Redis's clock: listed at a time past the lapse is
    # a fault whatever the machine's speed; the figure is when it was first seen gone.
    local until=$(($(date +%s) + 30))
    while [ "$(date +%s)" -lt "$until" ]; do
      t_ms=$(redis_ms)
      if ! directory_has "$id" "$t_ms"; then
        gone_ms=$t_ms
        break
      fi
      [ -n "$lapse_ms" ] && [ "$t_ms" -gt "$lapse_ms" ] && kept_late=1
      sleep 0.05
    done
    [ -n "$gone_ms" ] && gone_s=$(calc "($gone_ms - $tk_ms) / 1000")
  fi
  # Its clients: the match ends on the lost connection (its end panel shows a few seconds)
  # and the lobby opens, which tries again by itself; they are stopped there.
  wait_for 30 back_in_lobby "${victims[@]}"
  for n in "${victims[@]}"; do
    line=$(lobby_after_kill "$n")
    if [ -n "$line" ] && [ -n "$(json_field disconnect_cause "$line")" ]; then
      back=$((back + 1))
    else
      line=$(client_last "$n")
      echo "cluster: client $n after the kill: scene \"$(json_field scene "$line")\"," \
        "cause \"$(json_field disconnect_cause "$line")\", running $(client_running "$n" && echo yes || echo no)" >&2
    fi
  done
  stop_all "${victims[@]}"
  if [ $with_redis = 1 ]; then
    dead_server_gone_s=$gone_s
    start_probes 5 30
    wait_for 30 all_settled "${probes[@]}"
    for n in "${probes[@]}"; do
      line=$(client_last "$n" joined)
      if [ -n "$line" ] && [ "$(json_field server "$line")" != "${server_url[$victim]}" ]; then
        on_survivors=$((on_survivors + 1))
      else
        line=$(client_last "$n")
        echo "cluster: new client $n after the kill: server \"$(json_field server "$line")\"," \
          "state $(json_field net_state "$line"), connect failed \"$(json_field connect_failed_cause "$line")\"," \
          "lost \"$(json_field disconnect_cause "$line")\"" >&2
      fi
    done
    stop_all "${probes[@]}"
    local lapse_s=n/a
    [ -n "$lapse_ms" ] && lapse_s=$(calc "($lapse_ms - $tk_ms) / 1000")
    [ ${#victims[@]} -gt 0 ] && [ $back = ${#victims[@]} ] && [ -n "$gone_ms" ] &&
      [ -n "$lapse_ms" ] && [ $((lapse_ms - tk_ms)) -le $directory_expiry_ms ] &&
      [ $kept_late = 0 ] && [ $on_survivors = 5 ] && ok=1
    report server_killed $ok "server=s$victim clients_back_in_lobby=$back/${#victims[@]}" \
      "entries_lapse_s=$lapse_s expiry_s=$(calc "$directory_expiry_ms / 1000")" \
      "rooms_gone_s=$gone_s listed_past_lapse=$kept_late new_joins_on_survivors=$on_survivors/5"
  else
    [ ${#victims[@]} -gt 0 ] && [ $back = ${#victims[@]} ] && ok=1
    report server_killed $ok "server=s$victim clients_back_in_lobby=$back/${#victims[@]}" \
      "rooms_gone_s=n/a new_joins_on_survivors=n/a why=\"the rest $needs_redis\""
  fi
}
