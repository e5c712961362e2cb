#!/bin/bash
# The Debian packages on this machine: installs rummy and rummy-server from PACKAGES (make package),
# checks what they put in place (the system user, the data folder, the settings, the browser build, the
# desktop entry, icons and manual pages), starts the server as its systemd unit's command line would (its
# user, working folder and settings file; only the port is a free one), plays a headless online round with
# the installed game against it, then removes both and finds the data left in place. At the end the
# packages are purged and a system user the test made is deleted, so the machine is as it was.
#
# Runs only as root, on a machine without either package, their data or a running systemd (where the
# service would start for real); anywhere else it is skipped (77).
#
#   install-packages.sh PACKAGES
set -euo pipefail

PACKAGES=$1
UNIT=/lib/systemd/system/rummy-server.service
DATA=/var/lib/rummy-server

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

[ "$(id -u)" = 0 ] || skip "installing packages needs root"
[ -d "$PACKAGES" ] || skip "no packages in $PACKAGES (make package)"
game_deb=$(find "$PACKAGES" -maxdepth 1 -name 'rummy_*.deb' 2>/dev/null | head -1)
server_deb=$(find "$PACKAGES" -maxdepth 1 -name 'rummy-server_*.deb' 2>/dev/null | head -1)
if [ -z "$game_deb" ] || [ -z "$server_deb" ]; then skip "no packages in $PACKAGES (make package)"; fi
for package in rummy rummy-server; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv "not-installed"; then
    skip "$package is on this machine: the test leaves a real installation alone"
  fi
done
[ ! -e "$DATA" ] || skip "$DATA exists: it may be someone's data"
[ ! -d /run/systemd/system ] || skip "systemd runs here: the installed service would start on its own port"

made_user=false
getent passwd rummy-server >/dev/null || made_user=true
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  # dpkg, not apt: a package known from a file alone is unknown to apt once removed.
  dpkg --purge rummy rummy-server >/dev/null 2>&1 || true
  if $made_user && getent passwd rummy-server >/dev/null; then
    userdel rummy-server 2>/dev/null || true
    groupdel rummy-server 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Everything they need is already on a machine that built them: nothing is downloaded.
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$game_deb" "$server_deb" \
  > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install"; }

# ---- what the packages put in place ------------------------------------------------------------------
[ "$(getent passwd rummy-server | cut -d: -f6)" = "$DATA" ] || fail "the system user's home is not $DATA"
case "$(getent passwd rummy-server | cut -d: -f7)" in */nologin | */false) ;; *) fail "the system user can log in" ;; esac
[ "$(stat -c '%U:%G %a' "$DATA")" = "rummy-server:rummy-server 750" ] || fail "$DATA: $(stat -c '%U:%G %a' "$DATA")"
grep -q '^RUMMY_WEB_ROOT=/usr/share/rummy-server/play$' /etc/default/rummy-server || fail "the settings name no web root"
for file in /usr/share/rummy-server/play/index.html /usr/share/rummy-server/play/sw.js \
            /usr/share/rummy-server/play/manifest.json /usr/share/applications/org.rummy.Rummy.desktop \
            /usr/share/metainfo/org.rummy.Rummy.metainfo.xml /usr/share/icons/hicolor/256x256/apps/rummy.png \
            /usr/share/man/man6/rummy.6.gz /usr/share/man/man8/rummy-server.8.gz \
            /usr/lib/games/rummy/assets/DejaVuSans.ttf /usr/lib/games/rummy/assets/DejaVuSans-Bold.ttf; do
  [ -e "$file" ] || fail "$file is missing (or a link to nothing)"
done
grep -q '^Exec=/usr/games/rummy$' /usr/share/applications/org.rummy.Rummy.desktop || fail "the desktop entry starts no game"
for hardening in NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes CapabilityBoundingSet=; do
  grep -qx "$hardening" "$UNIT" || fail "the unit lacks $hardening"
done

# ---- the server as its unit starts it ------------------------------------------------------------------
user=$(sed -n 's/^User=//p' "$UNIT")
folder=$(sed -n 's/^WorkingDirectory=//p' "$UNIT")
settings=$(sed -n 's/^EnvironmentFile=-\{0,1\}//p' "$UNIT")
read -r -a command <<< "$(sed -n 's/^ExecStart=//p' "$UNIT")"
[ -x "${command[0]}" ] || fail "the unit starts ${command[0]}, which is not there"
(
  cd "$folder"
  # The settings file is KEY=VALUE lines, as systemd reads it.
  set -a
  # shellcheck disable=SC1090
  . "$settings"
  set +a
  export RUMMY_LISTEN=127.0.0.1:0
  exec setpriv --reuid="$user" --regid="$user" --init-groups "${command[@]}"
) 2> "$work/server.log" &
server_pid=$!
port=""
for _ in $(seq 150); do
  port=$(grep -o 'listening on 127\.0\.0\.1:[0-9]*' "$work/server.log" | head -1 | cut -d: -f2) || true
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/server.log"; fail "the server did not start"; }
base=http://127.0.0.1:$port
curl -fsS --max-time 10 "$base/play/" | grep -q '<title>Rummy</title>' || fail "no game at $base/play/"
curl -fsS --max-time 10 -o /dev/null "$base/play/sw.js" || fail "no service worker at $base/play/sw.js"

# ---- a round of the installed game against it ------------------------------------------------------
timeout 120 /usr/games/rummy --headless --rounds 1 --mode online --seats 2 --time-scale 100 --ads off \
  --config-dir "$work/game" --server-url "$base/" > "$work/game.log" 2>&1 || { cat "$work/game.log"; fail "the game"; }
grep -q 'rounds: 1  completed: 1  violations: 0' "$work/game.log" || { cat "$work/game.log"; fail "no round completed"; }
kill "$server_pid"
wait "$server_pid" || true
server_pid=""
stored=$(find "$DATA" -type f | wc -l)
[ "$stored" -gt 0 ] || fail "the server stored nothing in $DATA"

# ---- removed: the programs go, the data and settings stay ----------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q rummy rummy-server > "$work/remove.log" 2>&1 \
  || { cat "$work/remove.log"; fail "apt-get remove"; }
if [ -e /usr/games/rummy ] || [ -e /usr/sbin/rummy-server ]; then fail "a program is left after the removal"; fi
[ "$(find "$DATA" -type f | wc -l)" = "$stored" ] || fail "the removal took data from $DATA"
[ -e /etc/default/rummy-server ] || fail "the removal took the settings"
getent passwd rummy-server >/dev/null || fail "the removal took the system user"
echo "installed, played a round against the installed server, removed with $stored data files left in $DATA"
