#!/bin/sh
# Runs the keyring cases of the settings tests against a Secret Service of their own: a private
# session bus (dbus-run-session) with gnome-keyring-daemon, whose login keyring lives in a scratch
# folder and is unlocked with a throwaway password. The user's own bus and keyring are never used.
# Works as root and without a desktop; needs the packages dbus and gnome-keyring.
# Usage: run_with_keyring.sh <settings_store_tests> [Qt Test arguments]
set -eu

for tool in dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian packages dbus and gnome-keyring)"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
mkdir -m 0700 "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/run"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/run" VANTOR_KEYRING_SCRATCH="$scratch"

# With an empty password the daemon creates no login keyring, and so no default keyring. The
# daemon leaves when the private bus closes at the end of the session. The command returns as
# soon as the daemon is forked: the service's name on the bus and the login keyring's file are
# waited for (10 s at most), else the cases would find no service and use the key file.
dbus-run-session -- sh -c '
  printf "throwaway" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ready() {
    [ -f "$XDG_DATA_HOME/keyrings/login.keyring" ] &&
      dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
  }
  tries=0
  while ! ready && [ "$tries" -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  exec "$@" --private-keyring' keyring-session "$@"
