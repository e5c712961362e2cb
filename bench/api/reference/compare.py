#!/usr/bin/env python3
"""rummy-server's game API beside a PHP 8.2 + SQLite reference of it (php-fpm behind nginx), loaded alike.

Both get the same stored players; wrk drives getPlayer, getRandomPlayers and setPlayerProfile (durable
writes) against rummy-server, php-fpm with a PDO connection per request, and php-fpm with persistent PDO
connections, one after the other, for --rounds rounds. It prints requests a second (the median of the rounds),
the ratios, and the CPU each server used per request. Needs Debian's php8.2-fpm, php8.2-sqlite3, nginx and
wrk (not part of the project's dependencies); everything it starts listens on free loopback ports and is
stopped at the end.

  bench/api/reference/compare.py --server build/default/server/core/rummy-server [--seconds 10] [--rounds 3]
"""

import argparse
import json
import os
import shutil
import signal
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
TICKS = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_http(url, limit=20.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            urllib.request.urlopen(url, timeout=1).read()
            return
        except Exception:
            time.sleep(0.1)
    raise RuntimeError("no answer from " + url)


def post(url, fields):
    data = urllib.parse.urlencode(fields).encode()
    try:
        return urllib.request.urlopen(urllib.request.Request(url, data=data), timeout=5).read()
    except urllib.error.HTTPError as error:
        sys.exit(f"{url} answered {error.code}: {error.read()[:200]!r}")


def process_cpu(pids):
    """Seconds of CPU the processes and their children that still run have used."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICKS


def family(root):
    """The process and all its descendants."""
    found, frontier = {root}, [root]
    while frontier:
        pid = frontier.pop()
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as children:
                kids = [int(k) for k in children.read().split()]
        except OSError:
            kids = []
        for kid in kids:
            if kid not in found:
                found.add(kid)
                frontier.append(kid)
    return found


def wrk(url, script, seconds, threads, connections, cores, pids):
    before = process_cpu(family_of(pids))
    out = subprocess.run(["taskset", "-c", cores, "wrk", "-t", str(threads), "-c", str(connections),
                          "-d", f"{seconds}s", "-s", script, url], capture_output=True, text=True, check=True).stdout
    used = process_cpu(family_of(pids)) - before
    rate = float(next(line.split()[1] for line in out.splitlines() if line.startswith("Requests/sec:")))
    errors = [line for line in out.splitlines() if "Non-2xx" in line or "Socket errors" in line]
    if errors:
        print("  ", url, "; ".join(errors), file=sys.stderr)
    return rate, used / max(rate * seconds, 1) * 1e6


def family_of(pids):
    members = set()
    for pid in pids:
        members |= family(pid)
    return members


def lua(path, body):
    with open(path, "w") as script:
        script.write(body)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", required=True, help="rummy-server binary")
    parser.add_argument("--players", type=int, default=1000)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--server-threads", type=int, default=4, help="rummy-server --threads")
    parser.add_argument("--php-workers", type=int, default=16, help="php-fpm static workers")
    parser.add_argument("--nginx-workers", type=int, default=4)
    parser.add_argument("--server-cores", default="2-9", help="cores of the servers (taskset)")
    parser.add_argument("--load-cores", default="10-13", help="cores of wrk (taskset)")
    parser.add_argument("--connections", type=int, default=64)
    parser.add_argument("--wrk-threads", type=int, default=4)
    args = parser.parse_args()
    for tool in ("php-fpm8.2", "nginx", "wrk"):
        if not shutil.which(tool) and not os.path.exists("/usr/sbin/" + tool):
            sys.exit(f"{tool} is missing: apt-get install php8.2-fpm php8.2-sqlite3 nginx-light wrk")

    work = tempfile.mkdtemp(prefix="rummy-php-reference-")
    started = []
    try:
        # rummy-server, filled through its own API: each player logs in and saves its profile.
        port = free_port()
        ours = subprocess.Popen(["taskset", "-c", args.server_cores, args.server, "--listen", f"127.0.0.1:{port}",
                                 "--data", os.path.join(work, "data"), "--threads", str(args.server_threads),
                                 "--api-rate-limit", "0", "--api-write-rate-limit", "0",
                                 "--api-user-write-rate-limit", "0", "--max-http-connections-per-address",
                                 "100000"], stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "server.log"), "w"))
        started.append(ours)
        base = f"http://127.0.0.1:{port}"
        wait_http(base + "/healthz")
        players = []
        for i in range(args.players):
            login = json.loads(post(base + "/auth/local/login", {"first_name": f"P{i}"}))
            players.append((login["id"], login["access_token"], f"P{i}"))
            post(base + "/api/rummy_server.php", {"command": "setPlayerProfile", "name": f"P{i}", "id": login["id"],
                                                   "avatarUrl": "", "score": 5000, "access_token": login["access_token"]})

        # The reference's store holds the same players.
        db_path = os.path.join(work, "reference.sqlite")
        with sqlite3.connect(db_path) as db:
            db.execute("PRAGMA journal_mode=WAL")
            db.execute("CREATE TABLE profiles (id TEXT PRIMARY KEY, name TEXT NOT NULL, avatarUrl TEXT NOT NULL, "
                       "score INTEGER NOT NULL)")
            db.executemany("INSERT INTO profiles VALUES (?, ?, '', 5000)", [(p[0], p[2]) for p in players])
        if os.geteuid() == 0:
            # php-fpm's workers run as nobody: its store is theirs.
            import pwd
            nobody = pwd.getpwnam("nobody")
            for name in os.listdir(work):
                if name.startswith("reference.sqlite"):
                    os.chown(os.path.join(work, name), nobody.pw_uid, nobody.pw_gid)
            os.chmod(work, 0o777)

        ids = ",".join(json.dumps(p[0]) for p in players)
        tokens = ",".join(json.dumps(p[1]) for p in players)
        scripts = {
            "getPlayer": lua(os.path.join(work, "get.lua"), f"""
ids = {{{ids}}}
request = function()
  return wrk.format("GET", "/api/rummy_server.php?command=getPlayer&id=" .. ids[math.random(#ids)])
end
"""),
            "getRandomPlayers": lua(os.path.join(work, "random.lua"), """
request = function()
  return wrk.format("GET", "/api/rummy_server.php?command=getRandomPlayers&id=1")
end
"""),
            "setPlayerProfile (durable)": lua(os.path.join(work, "set.lua"), f"""
ids = {{{ids}}}
tokens = {{{tokens}}}
request = function()
  local i = math.random(#ids)
  local body = "command=setPlayerProfile&name=P" .. i .. "&id=" .. ids[i] .. "&avatarUrl=&score=" ..
               math.random(1, 100000) .. "&access_token=" .. tokens[i]
  return wrk.format("POST", "/api/rummy_server.php",
                    {{["Content-Type"] = "application/x-www-form-urlencoded"}}, body)
end
"""),
        }

        def php(persistent):
            tag = "persistent" if persistent else "default"
            socket_path = os.path.join(work, f"fpm-{tag}.sock")
            fpm_conf = os.path.join(work, f"fpm-{tag}.conf")
            user = "user = nobody\ngroup = nogroup\n" if os.geteuid() == 0 else ""
            with open(fpm_conf, "w") as conf:
                conf.write(f"""[global]
error_log = {work}/fpm-{tag}.log
daemonize = no
[www]
{user}listen = {socket_path}
listen.mode = 0666
pm = static
pm.max_children = {args.php_workers}
clear_env = yes
env[RUMMY_DB] = {db_path}
env[RUMMY_PDO_PERSISTENT] = {1 if persistent else 0}
""")
            fpm = subprocess.Popen(["taskset", "-c", args.server_cores, "php-fpm8.2", "-F", "-y", fpm_conf]
                                   + (["-R"] if os.geteuid() == 0 else []),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            php_port = free_port()
            nginx_conf = os.path.join(work, f"nginx-{tag}.conf")
            with open(nginx_conf, "w") as conf:
                conf.write(f"""worker_processes {args.nginx_workers};
pid {work}/nginx-{tag}.pid;
error_log {work}/nginx-{tag}.log;
daemon off;
{"user nobody nogroup;" if os.geteuid() == 0 else ""}
events {{ worker_connections 4096; }}
http {{
  access_log off;
  client_body_temp_path {work}/body-{tag};
  fastcgi_temp_path {work}/fastcgi-{tag};
  proxy_temp_path {work}/proxy-{tag};
  uwsgi_temp_path {work}/uwsgi-{tag};
  scgi_temp_path {work}/scgi-{tag};
  server {{
    listen 127.0.0.1:{php_port};
    location = /api/rummy_server.php {{
      fastcgi_pass unix:{socket_path};
      fastcgi_keep_conn on;
      fastcgi_param SCRIPT_FILENAME {HERE}/rummy_server.php;
      fastcgi_param QUERY_STRING $query_string;
      fastcgi_param REQUEST_METHOD $request_method;
      fastcgi_param CONTENT_TYPE $content_type;
      fastcgi_param CONTENT_LENGTH $content_length;
    }}
  }}
}}
""")
            web = subprocess.Popen(["taskset", "-c", args.server_cores, "nginx", "-c", nginx_conf, "-p", work],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            started.extend([fpm, web])
            url = f"http://127.0.0.1:{php_port}"
            wait_http(url + "/api/rummy_server.php?command=getRandomPlayers&id=1")
            return url, [fpm.pid, web.pid], (fpm, web)

        php_default = php(False)
        php_persistent = php(True)
        targets = [("rummy-server", base, [ours.pid]), ("php-fpm", php_default[0], php_default[1]),
                   ("php-fpm persistent", php_persistent[0], php_persistent[1])]
        # Each server answers each command as the game expects before it is loaded.
        probe_id, probe_token, probe_name = players[0]
        for name, url, _ in targets:
            got = json.loads(urllib.request.urlopen(
                url + "/api/rummy_server.php?command=getPlayer&id=" + urllib.parse.quote(probe_id), timeout=5).read())
            if got["Profiles"]["player"][0]["name"] != probe_name:
                sys.exit(f"{name}: getPlayer answered {got}")
            if len(json.loads(urllib.request.urlopen(
                    url + "/api/rummy_server.php?command=getRandomPlayers&id=1", timeout=5).read())["Profiles"]["player"]) < 3:
                sys.exit(f"{name}: getRandomPlayers gave fewer than three profiles")
            post(url + "/api/rummy_server.php", {"command": "setPlayerProfile", "name": probe_name, "id": probe_id,
                                                  "avatarUrl": "", "score": 4321, "access_token": probe_token})
        results = {}
        for endpoint, script in scripts.items():
            for _ in range(args.rounds):
                for name, url, pids in targets:
                    rate, cpu = wrk(url, script, args.seconds, args.wrk_threads, args.connections, args.load_cores,
                                    pids)
                    results.setdefault((endpoint, name), []).append((rate, cpu))

        print(f"{args.players} players, wrk -t{args.wrk_threads} -c{args.connections}, {args.seconds} s x "
              f"{args.rounds} rounds; rummy-server --threads {args.server_threads}; php-fpm {args.php_workers} "
              f"static workers behind nginx ({args.nginx_workers} workers); servers on cores {args.server_cores}")
        print(f"{'endpoint':28} {'server':20} {'req/s (runs)':>30} {'median':>9} {'CPU us/req':>11} {'ours/this':>10}")
        for endpoint in scripts:
            ours_median = statistics.median(r for r, _ in results[(endpoint, "rummy-server")])
            for name, _, _ in targets:
                runs = results[(endpoint, name)]
                median = statistics.median(r for r, _ in runs)
                cpu = statistics.median(c for _, c in runs)
                print(f"{endpoint:28} {name:20} {' '.join(f'{r:.0f}' for r, _ in runs):>30} {median:9.0f} "
                      f"{cpu:11.1f} {ours_median / median:10.1f}")
    finally:
        for process in started:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in started:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
