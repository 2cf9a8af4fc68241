# The shared steps of the scripts that run our programs, sourced by them (not
# run on its own): an isolated home in a temporary folder, a server on a free
# port of 127.0.0.1, and a program run in a private D-Bus session with its own
# unlocked keyring. Nothing of the user's own settings, keyring or caches is
# touched, and everything is removed again at exit.
#
#   source scripts/sandbox.sh
#   sandbox_init run                      # $scratch, with the exit clean-up
#   sandbox_start_server "$BUILD_DIR/bin/tarnwick-devserver" --db "$scratch/demo.db" --auth none   # $port
#   sandbox_export_home                   # XDG_* folders inside $scratch
#   sandbox_run "$BUILD_DIR/bin/tarnscan" || status=$?

# Makes $scratch with config/, data/, cache/ and runtime/ (owner-only) and
# arranges for the server to be stopped and the folder removed at exit.
# $1 names the calling script in messages; $2, when given, is a function run
# at exit after the server has stopped and before the folder goes (a script's
# own clean-up); when it fails, the script fails.
sandbox_init() {
  sandbox_name=$1
  sandbox_exit_step=${2:-}
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnscan-$sandbox_name.XXXXXX")
  server_pid=""
  trap sandbox_cleanup EXIT
  trap 'exit 130' INT TERM
  mkdir -p "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime"
  chmod 700 "$scratch" "$scratch/runtime"
}

sandbox_cleanup() {
  local status=0
  if [ -n "${server_pid:-}" ]; then
    sandbox_stop_server || true
  fi
  if [ -n "${sandbox_exit_step:-}" ]; then
    "$sandbox_exit_step" || status=$?
  fi
  rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    exit "$status"
  fi
}

# Starts the server program $1 (a path, or a name on PATH) with the further
# arguments, on a free port of 127.0.0.1; its standard output goes to
# $scratch/server.out, its request log to $scratch/server.log. Sets $port once
# it listens; exits the script when it does not start.
sandbox_start_server() {
  local program=$1
  shift
  "$program" --bind 127.0.0.1 --port 0 "$@" >"$scratch/server.out" 2>"$scratch/server.log" &
  server_pid=$!
  port=""
  local line
  for _ in $(seq 1 600); do
    if line=$(head -n 1 "$scratch/server.out" 2>/dev/null) && [[ "$line" == "listening on "* ]]; then
      port=${line##*:}
      return 0
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "$sandbox_name.sh: the server did not start:" >&2
  cat "$scratch/server.log" >&2
  exit 1
}

# Stops the server started by sandbox_start_server (SIGTERM) and waits for it.
# Returns its exit status (0 when none was running).
sandbox_stop_server() {
  local pid=${server_pid:-} status=0
  server_pid=""
  [ -n "$pid" ] || return 0
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || status=$?
    echo "$sandbox_name.sh: server stopped"
  else
    wait "$pid" 2>/dev/null || status=$?
  fi
  return "$status"
}

# The app's settings, data, cache and runtime folders inside folder $1
# (default $scratch), made when missing: a script that runs several programs
# gives each a fresh home of its own.
sandbox_export_home() {
  local home=${1:-$scratch}
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  export XDG_CONFIG_HOME="$home/config"
  export XDG_DATA_HOME="$home/data"
  export XDG_CACHE_HOME="$home/cache"
  export XDG_RUNTIME_DIR="$home/runtime"
}

# Runs the command in a private D-Bus session with a fresh, unlocked
# gnome-keyring (a random, non-empty unlock password: an empty one makes the
# keyring ask for a prompt); without those tools, away from the user's session
# bus. Returns the command's exit status.
sandbox_run() {
  if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
    KEYRING_PASS=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    export KEYRING_PASS
    dbus-run-session -- sh -c '
      printf %s "$KEYRING_PASS" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
      unset KEYRING_PASS
      exec "$@"
    ' sh "$@"
  else
    env -u DBUS_SESSION_BUS_ADDRESS "$@"
  fi
}
