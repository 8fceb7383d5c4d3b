#!/usr/bin/env bash
# deploy/arena-server.service: systemd finds nothing to say about it (systemd-analyze verify,
# with the install paths pointed at this build), and its command line starts the real server,
# which serves the web game and stops cleanly on SIGTERM. Skipped (77) without systemd-analyze.
#   tests/deploy/systemd_unit_test.sh ARENA_SERVER_PROGRAM
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$(readlink -f "${1:?the arena-server program}")
unit=$here/deploy/arena-server.service
command -v systemd-analyze >/dev/null || {
  echo "systemd_unit_test: skipped: no systemd-analyze (Debian's systemd)"
  exit 77
}
top=$(mktemp -d "${TMPDIR:-/tmp}/arena-unit.XXXXXX")
pid=""
finish() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$top"
}
trap finish EXIT
problems=0
fail() {
  echo "systemd_unit_test: $*"
  problems=$((problems + 1))
}

# verify checks that the programs it names exist: this build's, for the test.
sed "s|/usr/local/bin/arena-server|$program|" "$unit" >"$top/arena-server.service"
said=$(cd "$top" && systemd-analyze verify --man=no ./arena-server.service 2>&1)
code=$?
[ $code -eq 0 ] && [ -z "$said" ] || fail "systemd-analyze verify (exit $code): $said"

# The command line as systemd would run it: %S the state folders' root, %d the credentials,
# the extra options empty; on a free port, for the test.
line=$(sed -n '/^ExecStart=/,/[^\\]$/p' "$unit" | sed 's/^ExecStart=//; s/\\$//' | tr '\n' ' ')
mkdir -p "$top/state/arena-server" "$top/credentials" "$top/web"
echo '<!doctype html><title>Arena</title>' >"$top/web/index.html"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj /CN=localhost -keyout "$top/credentials/key.pem" -out "$top/credentials/cert.pem" \
  >/dev/null 2>&1 || fail "openssl could not make a test certificate"
line=${line//%S/$top/state}
line=${line//%d/$top/credentials}
line=${line//\$ARENA_SERVER_OPTIONS/}
line=${line//\/usr\/local\/share\/arena\/web/$top/web}
read -r -a argv <<<"$line"
[ "${argv[0]}" = /usr/local/bin/arena-server ] || fail "the unit runs ${argv[0]}"
args=()
for ((i = 1; i < ${#argv[@]}; i++)); do
  if [ "${argv[i]}" = --port ]; then
    args+=(--port 0)
    i=$((i + 1))
  else
    args+=("${argv[i]}")
  fi
done
ARENA_LEADERBOARD_SECRET=u9x "$program" "${args[@]}" >"$top/server.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  grep -q "listening on" "$top/server.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
port=$(sed -n 's/.*listening on https:\/\/0\.0\.0\.0:\([0-9]*\).*/\1/p' "$top/server.log")
if [ -z "$port" ]; then
  fail "the unit's command line did not start the server: $(cat "$top/server.log")"
else
  status=$(curl -s -o /dev/null -w '%{http_code}' --cacert "$top/credentials/cert.pem" \
    "https://localhost:$port/")
  [ "$status" = 200 ] || fail "its web game at https://localhost:$port/ answered $status"
  [ -f "$top/state/arena-server/scores.sqlite3" ] || fail "its data is not in the state folder"
  kill -TERM "$pid"
  wait "$pid"
  code=$?
  pid=""
  [ $code -eq 0 ] || fail "SIGTERM ended it with $code: $(tail -3 "$top/server.log")"
fi
[ $problems -eq 0 ] || exit 1
echo "systemd_unit_test: ok"
