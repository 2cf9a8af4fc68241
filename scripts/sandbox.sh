# Shared steps of run.sh and soak.sh, sourced by them (not run on its own):
# an isolated home in a temporary folder, the development server on a free
# port of 127.0.0.1, and a program run in a private D-Bus session with its own
# unlocked keyring. Nothing of the user's own settings, keyring or caches is
# touched, and everything is removed again at exit.
#
#   source scripts/sandbox.sh
#   sandbox_init run                      # $scratch, with the exit clean-up
#   sandbox_start_server "$BUILD_DIR" "$scratch/demo.db" --auth none   # $port
#   sandbox_export_home                   # XDG_* folders inside $scratch
#   sandbox_run "$BUILD_DIR/bin/tarnscan" || status=$?

# Makes $scratch with config/, data/, cache/ and runtime/ (owner-only) and
# arranges for the server to be stopped and the folder removed at exit.
# $1 names the calling script in messages.
sandbox_init() {
  sandbox_name=$1
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnscan-$sandbox_name.XXXXXX")
  server_pid=""
  trap sandbox_cleanup EXIT
  trap 'exit 130' INT TERM
  mkdir -p "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime"
  chmod 700 "$scratch" "$scratch/runtime"
}

sandbox_cleanup() {
  if [ -n "${server_pid:-}" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    echo "$sandbox_name.sh: server stopped"
  fi
  rm -rf "$scratch"
}

# Starts tarnwick-devserver from build folder $1 on database $2 with the
# further arguments, on a free port of 127.0.0.1; its standard output goes to
# $scratch/server.out, its request log to $scratch/server.log. Sets $port once
# it listens; exits the script when it does not start.
sandbox_start_server() {
  local build_dir=$1 db=$2
  shift 2
  "$build_dir/bin/tarnwick-devserver" --db "$db" --bind 127.0.0.1 --port 0 "$@" \
    >"$scratch/server.out" 2>"$scratch/server.log" &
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

# The app's settings, data, cache and runtime folders inside $scratch.
sandbox_export_home() {
  export XDG_CONFIG_HOME="$scratch/config"
  export XDG_DATA_HOME="$scratch/data"
  export XDG_CACHE_HOME="$scratch/cache"
  export XDG_RUNTIME_DIR="$scratch/runtime"
}

# Runs the command in a private D-Bus session with a fresh, unlocked
# gnome-keyring; without those tools, away from the user's session bus.
# Returns the command's exit status.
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
