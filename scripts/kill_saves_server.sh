#!/usr/bin/env bash
# The dedicated server killed inside its saves, by hand (not CI): the real
# server laid out in a folder of its own, in a network namespace of its own,
# one riding bot of netload, and at the end of each practice (the console's
# "!start qualify") the saves of a weekend session: the incremental results
# documents and XML, the event state (surface layers, tyre sets, state file)
# and the session's replay. KILL_RUNS times the server gets SIGKILL at a
# random moment inside that save: the clock starts when the first temporary
# appears in the export, resume or replay folder, and the delay is drawn from
# the length of a whole save measured first. After each kill every file of
# the three folders must be whole (documents closed, replays and layers of
# their stated size, state files holding every key a save writes, and the
# files they name on disk); what an interrupted save left as "*.tmp" is
# counted. At the end the newest state file resumes a server, and the
# leftovers, aged past the start's five minutes, are removed by it.
#
# Settings (environment): KILL_RUNS (20), KILL_RIDE (6, seconds of riding
# before each save), KILL_PORT (54620), KILL_TREE (build/release), KILL_FROM
# (text of the temporary that starts the clock, e.g. ".grv" for the event
# state and the replay after it; any by default), KILL_TRACE (1 lists every
# file event). Exits 1 when a check fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${MORVALE_OWN_NETNS:-}" != 1 ]; then
    exec bash "$root/tests/scripts/own_netns.sh" bash "$0" "$@"
fi
runs=${KILL_RUNS:-20}
ride=${KILL_RIDE:-6}
port=${KILL_PORT:-54620}
tree=${KILL_TREE:-build/release}
case "$tree" in /*) ;; *) tree="$root/$tree" ;; esac

. "$root/scripts/loopback.sh"
loopback_build "$tree"
loopback_folder "$tree" kill -e 's/^incremental=.*/incremental=1/' \
    -e '/^\[replay\]/,/^\[/ s/^save=.*/save=1/' -e '/^\[race\]/,/^\[/ s/^save=.*/save=1/' \
    -e 's/^save_session=.*/save_session=practice/'
echo "kill: folder $folder; $runs kills; load average $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$folder" "$port" "$tree/tools/netload/netload" "$runs" "$ride" <<'PY'
import ctypes, os, random, re, select, signal, struct, subprocess, sys, time

folder, port, netload, runs, ride = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), float(sys.argv[5])
trace = os.environ.get("KILL_TRACE") == "1"
start_at = os.environ.get("KILL_FROM", "")
folders = {name: os.path.join(folder, name) for name in ("exports", "resume", "replays")}
for f in folders.values():
    os.makedirs(f, exist_ok=True)
failures = set()

def fail(text, tag=""):
    """Each failure once, with the run that found it first."""
    if text not in failures:
        failures.add(text)
        print("kill: FAIL %s%s" % (tag + ": " if tag else "", text), flush=True)

# ---- inotify on the three folders: the first temporary starts the clock.
libc = ctypes.CDLL("libc.so.6", use_errno=True)
IN_CREATE, IN_MOVED_TO = 0x100, 0x80
inotify = libc.inotify_init1(os.O_NONBLOCK)
for f in folders.values():
    libc.inotify_add_watch(inotify, f.encode(), IN_CREATE | IN_MOVED_TO)

def events(timeout):
    """(mask, name) of what arrived within timeout seconds."""
    out = []
    if not select.select([inotify], [], [], timeout)[0]:
        return out
    try:
        data = os.read(inotify, 65536)
    except BlockingIOError:
        return out
    at = 0
    while at + 16 <= len(data):
        _, mask, _, length = struct.unpack_from("iIII", data, at)
        name = data[at + 16:at + 16 + length].rstrip(b"\0").decode(errors="replace")
        out.append((mask, name))
        at += 16 + length
    return out

def drain():
    while events(0):
        pass

# ---- the server and its bot.
class Server:
    def __init__(self, tag):
        self.log = os.path.join(folder, "server-%s.log" % tag)
        self.out = open(self.log, "w")
        self.proc = subprocess.Popen([os.path.join(folder, "morvale"), "-dedicated", str(port)], cwd=folder,
                                     stdin=subprocess.PIPE, stdout=self.out, stderr=subprocess.STDOUT)
        self.bot = None

    def text(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def wait_for(self, line, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if line in self.text():
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def say(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def ride(self):
        self.bot = subprocess.Popen([netload, "-bots", "1", "-seconds", "3600", "-server", "127.0.0.1:%d" % port,
                                     "-race", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self, kill):
        if self.bot:
            self.bot.kill()
            self.bot.wait()
        if self.proc.poll() is None:
            if kill:
                self.proc.kill()
            else:
                self.proc.terminate()
            self.proc.wait()
        self.out.close()

def start(tag):
    s = Server(tag)
    if not s.wait_for("Waiting - ", 120):
        s.stop(True)
        sys.exit("kill: the server did not start:\n" + s.text())
    return s

# ---- what a whole file is, by kind.
def whole_document(path, data):
    text = data.decode(errors="replace").rstrip()
    if path.endswith(".html"):
        return text.lower().endswith("</html>")
    root = re.search(r"<([A-Za-z_][\w.-]*)", re.sub(r"<\?.*?\?>", "", text, flags=re.S))
    return root is not None and text.endswith("</%s>" % root.group(1))

def whole_replay(data):
    def i32(at):
        return struct.unpack_from("<i", data, at)[0]
    try:
        if data[:4] != b"RPY\0":
            return False
        at = 4 + 4 + 10 + 4 + 4
        at += 4 + i32(at)                 # blob
        at += 8                           # first and last clock
        channels = i32(at)
        at += 4
        image = 0
        for _ in range(channels):
            kind, size, count = i32(at + 4), i32(at + 8), i32(at + 12)
            at += 16
            if kind == 2:                 # grid: cells and two bytes per tile
                width, height, _, tile_w, tile_h = (i32(at + 4 * k) for k in range(5))
                at += 20
                tiles = -(-width // tile_w) * -(-height // tile_h)
                image += count * (size + 2 * tiles)
            elif kind == 3:               # state: schema, packed bound, history
                at += 35848 + 4 + 12 * count
                image += count * (size + 2)
            elif kind == 0:
                image += 2 + count * size
            else:
                image += count * (size + 2)
        frames = i32(at)
        at += 4 + image + frames
        marks = i32(at)
        return at + 4 + 40 * marks == len(data)
    except struct.error:
        return False

def ini(path):
    sections, name = {}, None
    with open(path, errors="replace") as f:
        for line in f:
            line = line.split(";")[0].strip()
            if line.startswith("[") and "]" in line:
                name = line[1:line.rindex("]")].lower()
                sections.setdefault(name, {})
            elif "=" in line and name is not None:
                key, value = line.split("=", 1)
                sections[name].setdefault(key.strip().lower(), value.strip())
    return sections

def whole_state(path):
    """Why the state file is not whole, or None."""
    s = ini(path)
    event = s.get("event", {})
    for key in ("track_id", "track_layout", "latest_session"):
        if key not in event:
            return "no [event] " + key
    entries = 0
    while "entry%d" % entries in s:
        missing = {"guid", "race_number", "name", "bike_id"} - set(s["entry%d" % entries])
        if missing:
            return "[entry%d] lacks %s" % (entries, ", ".join(sorted(missing)))
        entries += 1
    q = s.get("qualify_classification")
    if q is not None and sum(1 for k in q if k.startswith("entry")) != int(q.get("num_classified", -1)):
        return "the qualify order is cut"
    if "file" not in s.get("tyresets", {}):
        return "no [tyresets] file"
    for key in ("track_groove", "track_marbles", "track_wet"):
        if key in event and not os.path.exists(os.path.join(folder, event[key])):
            return "names a missing " + key
    return None

layer_sizes = {}

def check_all(tag):
    """Every final file whole; the temporaries left, by folder."""
    left = 0
    for kind, f in folders.items():
        for name in sorted(os.listdir(f)):
            path = os.path.join(f, name)
            if name.endswith(".tmp"):
                left += 1
                continue
            with open(path, "rb") as fh:
                data = fh.read()
            why = None
            if name.endswith((".html", ".xml")):
                why = None if whole_document(name, data) else "an open document"
            elif name.endswith(".rpy"):
                why = None if whole_replay(data) else "a replay not of its stated size"
            elif name.endswith((".grv", ".mrb", ".wet")):
                ext = name[-4:]
                layer_sizes.setdefault(ext, len(data))
                why = None if len(data) == layer_sizes[ext] and len(data) > 8 else "a layer of another size"
            elif name.endswith("-tyresets.ini"):
                why = None
            elif name.endswith(".ini"):
                why = whole_state(path)
            if why:
                fail("%s/%s: %s" % (kind, name, why), tag)
    return left

def snapshot():
    return {(k, n) for k, f in folders.items() for n in os.listdir(f) if not n.endswith(".tmp")}

def save_round(tag, kill_after):
    """One practice ended under a server of its own; killed kill_after
    seconds after its first temporary (None: left to finish). The save's
    length from its first temporary to its last rename, and whether the
    kill came while a temporary was open."""
    s = start(tag)
    s.ride()
    if not s.wait_for("Practice: In Progress", 120):
        s.stop(True)
        sys.exit("kill: practice did not start:\n" + s.text())
    time.sleep(ride)
    before = snapshot()
    drain()
    s.say("!start qualify")
    first = last = None
    open_tmp = set()
    mid = False
    deadline = time.time() + 60
    while time.time() < deadline:
        now = time.time()
        if first is not None and kill_after is not None and now >= first + kill_after:
            s.proc.kill()
            s.proc.wait()
            # What happened before the kill, as the folders saw it.
            for mask, name in events(0.05):
                if mask & IN_CREATE and name.endswith(".tmp"):
                    open_tmp.add(name)
                if mask & IN_MOVED_TO:
                    open_tmp.discard(name + ".tmp")
            mid = bool(open_tmp)
            break
        timeout = 0.5 if first is None or kill_after is None else max(0.0, first + kill_after - now)
        for mask, name in events(min(timeout, 0.5)):
            if trace:
                print("kill: %s %7.1f ms %s %s" % (tag, 1000 * (time.time() - (first or time.time())),
                                                   "moved" if mask & IN_MOVED_TO else "created", name), flush=True)
            if mask & IN_CREATE and name.endswith(".tmp"):
                if first is None and start_at in name:
                    first = time.time()
                open_tmp.add(name)
            if mask & IN_MOVED_TO:
                open_tmp.discard(name + ".tmp")
                last = time.time()
        if kill_after is None and first is not None and last is not None and not open_tmp and time.time() - last > 2:
            break
    if first is None:
        fail("%s: no save began" % tag)
    s.stop(True)
    new = snapshot() - before
    return (last - first if first and last else 0.0), mid, len(new), s

# A whole save, to learn its length.
length, _, full, _ = save_round("measure", None)
print("kill: a whole save writes %d files in %.1f ms" % (full, 1000 * length), flush=True)
check_all("measure")
random.seed(os.getpid())
inside = 0
for run in range(1, runs + 1):
    delay = random.uniform(0, length)
    _, mid, written, _ = save_round("run%d" % run, delay)
    inside += mid
    left = check_all("run%d" % run)
    moment = "a file half written" if mid else "after the last file" if written >= full else "between two files"
    print("kill: run %2d: killed %.1f ms into the save, %s; %d of %d files new and whole, %d temporaries left so far"
          % (run, 1000 * delay, moment, written, full, left), flush=True)

states = sorted(n for n in os.listdir(folders["resume"]) if n.endswith(".ini") and not n.endswith("-tyresets.ini"))
counts = {k: sum(1 for n in os.listdir(f) if not n.endswith(".tmp")) for k, f in folders.items()}
left = check_all("end")
print("kill: %d kills, %d while a file was being written; whole files: %d exports, %d resume, %d replays; "
      "%d temporaries left" % (runs, inside, counts["exports"], counts["resume"], counts["replays"], left), flush=True)

# The newest state file resumes; leftovers aged past five minutes go at the start.
old = time.time() - 600
for f in folders.values():
    for n in os.listdir(f):
        if n.endswith(".tmp"):
            os.utime(os.path.join(f, n), (old, old))
with open(os.path.join(folder, "server.ini")) as fh:
    conf = fh.read()
if states:
    conf = re.sub(r"(?m)^resume=.*$", "resume=" + os.path.join(folders["resume"], states[-1]), conf)
with open(os.path.join(folder, "server.ini"), "w") as fh:
    fh.write(conf)
s = start("resumed")
time.sleep(1)  # the start's own lines follow "Waiting"
text = s.text()
s.stop(False)
refused = bool(states) and "Resume file" in text
if refused:
    fail("the newest state file was refused: " + [l for l in text.splitlines() if "Resume file" in l][0])
removed = text.count("Removed what an interrupted save left: ")
remaining = sum(1 for f in folders.values() for n in os.listdir(f) if n.endswith(".tmp"))
print("kill: the newest state file %s %s; %d leftovers removed at the start, %d remain"
      % (states[-1] if states else "(none)", "was refused" if refused else "resumed", removed, remaining), flush=True)
if remaining:
    fail("leftovers remain after the start")
print("kill: %s" % ("every file whole" if not failures else "%d failures" % len(failures)), flush=True)
sys.exit(1 if failures else 0)
PY
