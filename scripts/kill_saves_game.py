#!/usr/bin/env python3
"""Kills the laid-out game with SIGKILL inside a save of its settings, again
and again, and checks that profile.ini and global.ini are each the old whole
file or the new whole file afterwards. Run by hand (never in CI):

    scripts/kill_saves_game.py [game folder] [run folder] [trials] [exit|options]

The game folder is a laid-out optimised program (cmake --build build/release;
scripts/layout.sh build/release build/game). It is copied once into the run
folder, which holds the user data (profiles, global.ini) and its own HOME.
"exit" (the default) kills the save at quit, which SIGTERM starts; "options"
kills the options save, reached under Xvfb with xdotool clicks (Settings, the
"Sound & game" tab, "Skip intro", Done).

1. A first start makes the profile, and its exit writes it whole; its [info]
   section alone becomes the baseline profile, so that every save adds some
   thirty (exit) or eighty (options) keys and a save cut short shows.
2. Two starts from the baseline with a save left to finish give the new
   whole files and the save window: from the save's first write (global.ini
   at quit, controls.txt in the options save) to the replace of profile.ini,
   as inotify sees them.
3. Each trial starts from the baseline, begins the save and sends SIGKILL a
   random time after the save's first write, drawn up to a little past the
   median length of the saves seen so far. A kill landed inside the save
   when the save's first write came before it and profile.ini was not yet the
   new file. "Old" is the file as it stood when the save began; "new" holds
   every key the whole save writes, in well-formed lines.
"""
import ctypes
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import select
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
game_src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build/game"))
run = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "/tmp/kill_saves_game")
trials = int(sys.argv[3]) if len(sys.argv) > 3 else 20
# "exit": the save at quit (SIGTERM). "options": the options save, reached by
# clicks: Settings, the "Sound & game" tab, "Skip intro", then Done.
mode = sys.argv[4] if len(sys.argv) > 4 else "exit"
# The save's first write: global.ini's "lastprofile" at quit, controls.txt
# before profile.ini in the options save.
first_write = "global.ini" if mode == "exit" else "controls.txt"
game = os.path.join(run, "game")
home = os.path.join(run, "home")

IN_MODIFY, IN_CLOSE_WRITE, IN_MOVED_TO, IN_CREATE = 0x2, 0x8, 0x80, 0x100
libc = ctypes.CDLL("libc.so.6", use_errno=True)


class Watch:
    """inotify events of the given folders as (monotonic time, folder, name, mask),
    read in the calling thread so that each is timed as it arrives."""

    def __init__(self, folders):
        self.fd = libc.inotify_init()
        self.names = {}
        for f in folders:
            wd = libc.inotify_add_watch(self.fd, f.encode(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE)
            self.names[wd] = f
        self.events = []

    def poll(self, timeout):
        """Reads what arrives within timeout seconds; the new events."""
        if not select.select([self.fd], [], [], max(0.0, timeout))[0]:
            return []
        data = os.read(self.fd, 65536)
        now = time.monotonic()
        new = []
        i = 0
        while i < len(data):
            wd, mask, _, length = struct.unpack_from("iIII", data, i)
            name = data[i + 16:i + 16 + length].rstrip(b"\0").decode()
            new.append((now, self.names.get(wd, "?"), name, mask))
            i += 16 + length
        self.events += new
        return new

    def close(self):
        end = time.monotonic() + 0.2
        while time.monotonic() < end:
            self.poll(end - time.monotonic())
        os.close(self.fd)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def keys(text):
    """(section, key) pairs of an INI text, and whether every line is well formed."""
    out, section, ok = set(), None, True
    if text is None:
        return out, True
    if text and not text.endswith(b"\n"):
        ok = False
    for line in text.decode("latin-1").split("\n"):
        s = line.split(";")[0].strip()
        if not s:
            continue
        if s.startswith("[") and "]" in s:
            section = s[1:s.index("]")].lower()
        elif "=" in s and section is not None:
            out.add((section, s.split("=")[0].strip().lower()))
        else:
            ok = False
    return out, ok


def frames(log):
    t = read(log)
    return 0 if t is None else t.count(b"Frames:")


def start():
    """Starts the program and waits until it draws the main menu."""
    log = os.path.join(game, "log.txt")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, HOME=home, DISPLAY=display)
    p = subprocess.Popen(["./morvale", "-log"], cwd=game, env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 180
    while frames(log) < 4:
        if p.poll() is not None or time.monotonic() > deadline:
            p.kill()
            raise SystemExit("the program did not reach its menu; see " + log)
        time.sleep(0.25)
    if mode == "options":
        # Clicks at window coordinates of the 1280 x 720 client.
        time.sleep(6)
        for x, y, wait in ((211, 359, 5), (669, 20, 3), (79, 514, 2)):
            click(x, y)
            time.sleep(wait)
    return p


def click(x, y, wait=True):
    env = dict(os.environ, DISPLAY=display)
    window = subprocess.run(["xdotool", "search", "--name", "Morvale"], env=env, capture_output=True,
                            text=True).stdout.split()[0]
    if not wait:
        # Over the button first: the click alone is sent while the save is watched.
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y)], env=env, check=True)
        return subprocess.Popen(["xdotool", "click", "1"], env=env)
    subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], env=env, check=True)
    return None


def begin_save(p):
    if mode == "exit":
        p.send_signal(signal.SIGTERM)
    else:
        click(1085, 20, wait=False)


def profile_dir():
    base = os.path.join(game, "profiles")
    names = [n for n in os.listdir(base) if os.path.isdir(os.path.join(base, n))]
    return os.path.join(base, names[0])


def reset(baseline):
    shutil.rmtree(os.path.join(game, "profiles"), ignore_errors=True)
    for n in ("global.ini", "global.ini.tmp"):
        if os.path.exists(os.path.join(game, n)):
            os.remove(os.path.join(game, n))
    for rel, data in baseline.items():
        path = os.path.join(game, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def snapshot():
    out = {}
    for root, _, files in os.walk(os.path.join(game, "profiles")):
        for n in files:
            path = os.path.join(root, n)
            out[os.path.relpath(path, game)] = read(path)
    g = read(os.path.join(game, "global.ini"))
    if g is not None:
        out["global.ini"] = g
    return out


def watched():
    return [game, profile_dir()]


def save_window(events, t0):
    """Times after SIGTERM of the exit's first write of global.ini and the last replace of profile.ini."""
    first = [t for t, _, n, m in events if n.startswith(first_write) and m & (IN_CREATE | IN_MODIFY) and t >= t0]
    last = [t for t, _, n, m in events if n == "profile.ini" and m & (IN_MOVED_TO | IN_CLOSE_WRITE) and t >= t0]
    if not first or not last:
        return None
    return first[0] - t0, last[-1] - t0


display = ":%d" % (400 + random.randrange(200))
os.makedirs(run, exist_ok=True)
if os.path.exists(game):
    shutil.rmtree(game)
shutil.copytree(game_src, game, symlinks=True)
os.makedirs(home, exist_ok=True)
xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-noreset"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
time.sleep(2)
try:
    # 1. The first start makes the profile; its [info] alone is the baseline.
    p = start()
    p.send_signal(signal.SIGTERM)
    p.wait(60)
    pdir = profile_dir()
    whole = read(os.path.join(pdir, "profile.ini"))
    # The [info] section comes first: the first start made the file with it.
    baseline_profile = whole.split(b"\n\n[", 1)[0] + b"\n"
    base = snapshot()
    rel_profile = os.path.relpath(os.path.join(pdir, "profile.ini"), game)
    base[rel_profile] = baseline_profile
    base.pop(rel_profile + ".bak", None)
    base.pop("global.ini", None)
    print("baseline profile: %d bytes, %d keys; first exit's profile: %d keys" %
          (len(baseline_profile), len(keys(baseline_profile)[0]), len(keys(whole)[0])))

    # 2. Whole saves from the baseline: the new files and the save window.
    windows, new_profile, new_global = [], None, None
    for _ in range(2):
        reset(base)
        p = start()
        w = Watch(watched())
        t0 = time.monotonic()
        begin_save(p)
        if mode == "exit":
            while p.poll() is None:
                w.poll(0.05)
        else:
            # The profile as the options save leaves it, before the exit
            # would write to it again.
            while time.monotonic() < t0 + 30 and not any(n == "profile.ini" and m & IN_MOVED_TO
                                                         for _, _, n, m in w.poll(0.05)):
                pass
            w.poll(0.5)
        new_profile = read(os.path.join(game, rel_profile))
        new_global = read(os.path.join(game, "global.ini"))
        if p.poll() is None:
            p.kill()
            p.wait(60)
        w.close()
        win = save_window(w.events, t0)
        if win:
            windows.append(win)
        writes = sum(1 for _, _, n, m in w.events if n == "profile.ini" and m & (IN_MOVED_TO | IN_CLOSE_WRITE))
        print("whole save: profile.ini replaced %d times, %d keys; window %s" %
              (writes, len(keys(new_profile)[0]), "%.1f..%.1f ms" % (win[0] * 1e3, win[1] * 1e3) if win else "?"))
    if not windows:
        raise SystemExit("no save window seen")
    lo = min(a for a, _ in windows)
    hi = max(b for _, b in windows)
    # The time from SIGTERM to the save varies with the frame it falls in:
    # the kill is timed from the save's first write as each trial sees it.
    # Saves vary with the load on the machine: the draw follows the median
    # length of the whole saves seen so far, a little past it.
    lengths = [b - a for a, b in windows]
    new_keys = keys(new_profile)[0]

    # 3. The trials.
    outcome = {"old": 0, "new": 0, "partial": 0}
    inside = 0
    inside_outcomes = {"old": 0, "new": 0, "partial": 0}
    for trial in range(trials):
        reset(base)
        p = start()
        # The files as they stand when the save begins: the menus may have
        # saved their own keys on the way to it.
        old_profile = read(os.path.join(game, rel_profile))
        old_global = read(os.path.join(game, "global.ini"))
        w = Watch(watched())
        delay = random.uniform(0.0, 1.2 * sorted(lengths)[len(lengths) // 2])
        t0 = time.monotonic()
        begin_save(p)
        began_at = None
        while began_at is None and time.monotonic() < t0 + 10:
            for t, _, n, m in w.poll(t0 + 10 - time.monotonic()):
                if began_at is None and n.startswith(first_write) and m & (IN_CREATE | IN_MODIFY):
                    began_at = t
        began = began_at is not None
        if not began:
            began_at = time.monotonic()
        while time.monotonic() < began_at + delay:
            w.poll(began_at + delay - time.monotonic())
        p.send_signal(signal.SIGKILL)
        p.wait(60)
        w.close()
        done = [t for t, _, n, m in w.events if n == "profile.ini" and m & (IN_MOVED_TO | IN_CLOSE_WRITE)]
        if began and done and done[-1] > began_at:
            lengths.append(done[-1] - began_at)
        results = []
        for rel, old, new in ((rel_profile, old_profile, new_profile), ("global.ini", old_global, new_global)):
            now = read(os.path.join(game, rel))
            k, ok = keys(now)
            if now == old:
                results.append("old")
            elif ok and now is not None and k >= keys(new)[0]:
                # Whole: every key the save writes (later saves may add more).
                results.append("new")
            else:
                results.append("partial")
        prof, glob = results
        landed = began and prof != "new"
        inside += landed
        for r in results:
            outcome[r] += 1
        if landed:
            inside_outcomes[prof] += 1
        now_keys = len(keys(read(os.path.join(game, rel_profile)))[0])
        print("trial %2d: kill %.2f ms after the save's first write; %s; profile.ini %s (%d of %d keys), global.ini %s" %
              (trial + 1, delay * 1e3, "inside the save" if landed else "outside the save", prof, now_keys,
               len(new_keys), glob))
    print("save window %.1f..%.1f ms after the save was asked for; median save %.1f ms; %d of %d kills inside it" %
          (lo * 1e3, hi * 1e3, sorted(lengths)[len(lengths) // 2] * 1e3, inside, trials))
    print("files (profile.ini and global.ini of every trial): %d old whole, %d new whole, %d partial" %
          (outcome["old"], outcome["new"], outcome["partial"]))
    print("profile.ini of kills inside the save: %d old whole, %d new whole, %d partial" %
          (inside_outcomes["old"], inside_outcomes["new"], inside_outcomes["partial"]))
    sys.exit(1 if outcome["partial"] else 0)
finally:
    xvfb.terminate()
