#!/usr/bin/env python3
"""A chat flood against the real dedicated server, by hand (not CI).

Run it in a network namespace of its own:

    tests/scripts/own_netns.sh scripts/chat_flood.py [tree]

The server of TREE (build/release) rides a practice with 10 of netload's
race bots and, unless FLOOD_GAME=0, the real game joined under xvfb-run;
after FLOOD_WARMUP seconds (20) two more bots say a line of 99 characters
FLOOD_RATE times a second (600) for FLOOD_SECONDS (60). Every 5 s a line
typed on the server's console ("op N") goes to every rider, and the riding
bots tell when it reaches them. It prints the server's resident memory over
the run, how late each console line reached the riders, what netload's bots
measured (bytes per second per client, update ratio), the server's chat
lines and its closing summary, and whether the game kept its connection.
FLOOD_NETLOAD names another netload (one with -sayrate, for an older tree).
FLOOD_CONSOLE=N types N chat lines a second on the console through the
flood as well; FLOOD_RATE=0 leaves the two flooding bots out. Whatever
ends it (its end, an error, Ctrl-C, SIGTERM or SIGHUP), it stops what it
started: the server, the bots, and the game with its Xvfb.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TREE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/release"))
NETLOAD = os.environ.get("FLOOD_NETLOAD", os.path.join(TREE, "tools/netload/netload"))
SECONDS = int(os.environ.get("FLOOD_SECONDS", "60"))
RATE = int(os.environ.get("FLOOD_RATE", "600"))
WARMUP = int(os.environ.get("FLOOD_WARMUP", "20"))
GAME = os.environ.get("FLOOD_GAME", "1") != "0"
CONSOLE = int(os.environ.get("FLOOD_CONSOLE", "0"))
PORT = 54391
AFTER = 20  # seconds watched once the flood has stopped


def folder(name):
    """The program laid out as a user installs it, in a folder of its own."""
    f = tempfile.mkdtemp(prefix="morvale-%s." % name)
    shutil.copytree(os.path.join(ROOT, "data"), f, dirs_exist_ok=True)
    shutil.copytree(os.path.join(TREE, "generated"), f, dirs_exist_ok=True)
    shutil.copy(os.path.join(TREE, "app/morvale"), os.path.join(f, "morvale"))
    ini = os.path.join(f, "server.ini")
    lines = open(ini).read().splitlines()
    lines = ["practice_length=600" if l.startswith("practice_length=") else
             "bandwidth=-1" if l.startswith("bandwidth=") else l for l in lines]
    open(ini, "w").write("\n".join(lines) + "\n")
    return f


def start(args, **kwargs):
    """A child in a session of its own, so that stopping it stops what it
    started too (xvfb-run's Xvfb and the game under it)."""
    return subprocess.Popen(args, start_new_session=True, **kwargs)


def stop(p):
    """Ends a child started by start() and its whole process group: TERM,
    then KILL for what is left after a grace."""
    try:
        os.killpg(p.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    deadline = time.time() + 20
    while time.time() < deadline:
        p.poll()
        try:
            os.killpg(p.pid, 0)
        except ProcessLookupError:
            break
        time.sleep(0.1)
    else:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    try:
        p.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass


def on_signal(number, _frame):
    sys.exit("chat_flood: stopped by signal %d" % number)


def resident_kb(pid):
    try:
        for line in open("/proc/%d/status" % pid):
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, on_signal)
    served = folder("flood-server")
    log = open(os.path.join(served, "server.log"), "w")
    started = []
    try:
        server = start([os.path.join(served, "morvale"), "-dedicated", str(PORT)], cwd=served,
                       stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT, text=True)
        started.append(server)
        for _ in range(600):
            if "Waiting - " in open(log.name).read():
                break
            if server.poll() is not None:
                sys.exit("the server ended: " + open(log.name).read())
            time.sleep(0.1)
        total = WARMUP + SECONDS + AFTER
        address = "127.0.0.1:%d" % PORT
        riders = start([NETLOAD, "-bots", "10", "-seconds", str(total + 10), "-server", address, "-race", served],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        started.append(riders)
        heard = {}  # console line -> arrival times at the riders
        report = []

        def listen():
            for line in riders.stdout:
                marker = line.find("heard -1: op ")
                if marker >= 0:
                    heard.setdefault(int(line[marker + 13:].split()[0]), []).append(time.time())
                elif not line.startswith("bot "):
                    report.append(line.rstrip())

        threading.Thread(target=listen, daemon=True).start()
        game = None
        if GAME:
            played = folder("flood-game")
            game = start(["xvfb-run", "-a", os.path.join(played, "morvale"), "-log", "-directconnect", address],
                         cwd=played, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
            started.append(game)
        said, memory, flooders = {}, [], None
        begin = time.time()
        for tick in range(total):
            if tick == WARMUP and RATE > 0:
                text = ("flood " * 20)[:99]
                flooders = start([NETLOAD, "-bots", "2", "-firstbot", "40", "-seconds", str(SECONDS), "-server",
                                  address, "-race", served, "-say", text, "-sayrate", str(RATE)],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                started.append(flooders)
                flood_lines = []
                threading.Thread(target=lambda: flood_lines.extend(
                    l.rstrip() for l in flooders.stdout if not l.startswith("bot ")), daemon=True).start()
            if tick % 5 == 0:
                said[tick // 5] = time.time()
                server.stdin.write("op %d\n" % (tick // 5))
                server.stdin.flush()
            if CONSOLE and WARMUP <= tick < WARMUP + SECONDS:
                server.stdin.write("console flood line\n" * CONSOLE)
                server.stdin.flush()
            memory.append((tick, resident_kb(server.pid)))
            time.sleep(max(0.0, begin + tick + 1 - time.time()))
        game_alive = game is not None and game.poll() is None
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=60)
        riders.wait(timeout=120)
    finally:
        # Signals would cut the stopping short: it runs to its end.
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            signal.signal(number, signal.SIG_IGN)
        for p in reversed(started):
            stop(p)
    log.close()
    flood_from, flood_to = WARMUP, WARMUP + SECONDS
    phase = lambda lo, hi: [kb for t, kb in memory if lo <= t < hi]
    print("server resident memory, kB: before the flood %d, at its start %d, most during it %d, at its end %d, "
          "%d s after %d" % (max(phase(0, flood_from)), phase(flood_from, flood_from + 2)[0],
                             max(phase(flood_from, flood_to)), phase(flood_to - 1, flood_to + 1)[0], AFTER,
                             memory[-1][1]))
    print("resident memory each 5 s, MB: " + " ".join("%.1f" % (kb / 1024) for t, kb in memory[::5]))
    for n in sorted(said):
        times = heard.get(n, [])
        when = said[n] - begin
        tag = "flood" if flood_from <= when < flood_to else "quiet"
        if times:
            print("console line %d at %.0f s (%s): reached %d riders, %.3f s to the first, %.3f s to the last" %
                  (n, when, tag, len(times), min(times) - said[n], max(times) - said[n]))
        else:
            print("console line %d at %.0f s (%s): reached no rider" % (n, when, tag))
    print("riders' netload:\n  " + "\n  ".join(report))
    if flooders is not None:
        print("flooders' netload:\n  " + "\n  ".join(flood_lines))
    server_log = open(log.name).read().splitlines()
    told = [l for l in server_log if l.startswith(("Chat:", "Dropped:", "Disconnection:", "Server chat",
                                                   "Server refusals"))]
    print("server lines:\n  " + "\n  ".join(told[:40]))
    if GAME:
        game_log = open(os.path.join(played, "log.txt"), errors="replace").read()
        built = "the race world is built" in game_log
        print("the game: %s, %s at the end" % ("entered the race world" if built else "never entered the world",
                                               "running" if game_alive else "not running"))
    print("folders: %s" % served)


if __name__ == "__main__":
    main()
