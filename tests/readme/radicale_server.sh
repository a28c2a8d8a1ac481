# Sourced by the README tests: a real Radicale for one test, on 127.0.0.1 at
# a port the system picks (the server names it in its log), with one user
# and password (htpasswd), its files in the test's directory. It is stopped
# when the test ends, however it ends: by stop_radicale, which the test's
# EXIT trap calls, or by a watcher that outlives a test killed outright.

# start_radicale DIR USER PASSWORD: sets RADICALE_PORT; fails with the log.
start_radicale() {
  radicale_dir=$1
  mkdir -p "$radicale_dir"
  printf '%s:%s\n' "$2" "$3" >"$radicale_dir/users"
  radicale_user="$2:$3"
  cat >"$radicale_dir/radicale.conf" <<CONF
[server]
hosts = 127.0.0.1:0
[auth]
type = htpasswd
htpasswd_filename = $radicale_dir/users
htpasswd_encryption = plain
[storage]
filesystem_folder = $radicale_dir/collections
[logging]
level = info
CONF
  HOME=$radicale_dir radicale --config "$radicale_dir/radicale.conf" >"$radicale_dir/log" 2>&1 &
  radicale_pid=$!
  test_pid=$$
  (while kill -0 "$test_pid" 2>/dev/null; do sleep 1; done; kill "$radicale_pid" 2>/dev/null) >/dev/null 2>&1 &
  tries=0
  RADICALE_PORT=""
  while [ -z "$RADICALE_PORT" ]; do
    if grep -qs 'server ready' "$radicale_dir/log"; then
      RADICALE_PORT=$(sed -n "s/.*Listening on '\[\{0,1\}127\.0\.0\.1\]\{0,1\}:\([0-9]*\)'.*/\1/p" "$radicale_dir/log" | head -1)
    fi
    kill -0 "$radicale_pid" 2>/dev/null || { echo "radicale ended at start:"; cat "$radicale_dir/log"; exit 1; }
    tries=$((tries + 1))
    [ "$tries" -lt 1500 ] || { echo "radicale did not start in 30 s:"; cat "$radicale_dir/log"; exit 1; }
    [ -n "$RADICALE_PORT" ] || sleep 0.02
  done
}

stop_radicale() {
  [ -z "${radicale_pid:-}" ] || { kill "$radicale_pid" 2>/dev/null; wait "$radicale_pid" 2>/dev/null || true; }
  radicale_pid=""
}

# dav METHOD PATH [curl arguments]: one request as the user, the body on stdout.
dav() {
  method=$1
  path=$2
  shift 2
  curl --silent --show-error --fail --user "$radicale_user" --request "$method" "$@" \
    "http://127.0.0.1:$RADICALE_PORT$path"
}
