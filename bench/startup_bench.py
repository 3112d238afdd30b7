#!/usr/bin/env python3
"""Start-up benchmark: the application started on a store whose one live to-do list (so the one selected)
holds --items items, with a temporary home, against a bare Qt Widgets window that reads every column of
the same rows and lists them. Each size of --items is timed in turn: "empty" is the store the application
makes at its first start with every item deleted (its lists, no item and no tombstone), the start's fixed
cost; 0 is an empty list in a store of --store items. With --store larger than a size, the rest of the
items stand in a second list that is not shown, so that the store grows while the shown list does not.

For each program and run: the time from launch to its first frame that shows the list (both print
BRAMBLEWORX_FIRST_FRAME_EPOCH_MS and exit; the application does so under
BRAMBLEWORX_BENCH_EXIT_AFTER_FIRST_FRAME), the CPU time (user + system, the whole process) and the peak
memory (/usr/bin/time -v). The programs
run in turn, the first of each round rotating, and every ratio is the median of the ratios within a
round: a machine whose speed drifts moves both sides of a pair.

With --settings-keys N the application also starts on the same store with N more keys in its settings
file (keys it does not know, of every stored type), and that start is compared with the plain one.

    xvfb-run -a -s "-screen 0 1600x1000x24" python3 bench/startup_bench.py --build build \\
        [--runs 21] [--items empty,0,10000] [--store 100000] [--settings-keys 100000]

With --store-file, the database is a copy of that file instead (one made by bench_backup_bench --make-store:
a user's store whose first live list is the one shown).

Without a display it falls back to Qt's offscreen platform.
"""

import argparse
import json
import os
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import uuid

MARKER = re.compile(r"BRAMBLEWORX_FIRST_FRAME_EPOCH_MS=(\d+)")
PEAK = re.compile(r"Maximum resident set size \(kbytes\): (\d+)")


def home_env(home):
    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DOCUMENTS_DIR": os.path.join(home, "Documents"),
        "BRAMBLEWORX_BENCH_EXIT_AFTER_FIRST_FRAME": "1",
        "TZ": "America/New_York",
        "LANG": "en_US.UTF-8",
    })
    if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
        env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def run_measured(command, env, timeout=120):
    """Runs command under /usr/bin/time -v; returns (ms to first frame, CPU ms, peak kB). The peak is the
    program's own (time -v); the CPU time, user + system, is the kernel's count for time and the program
    it waited for, to the microsecond (time -v rounds to 10 ms)."""
    launched = time.time()
    with tempfile.TemporaryFile(mode="w+") as errors:
        process = subprocess.Popen(["/usr/bin/time", "-v"] + command, env=env, stdout=subprocess.DEVNULL,
                                   stderr=errors)
        timer = threading.Timer(timeout, process.kill)
        timer.start()
        try:
            _pid, status, usage = os.wait4(process.pid, 0)
        finally:
            timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        errors.seek(0)
        text = errors.read()
    marker = MARKER.search(text)
    peak = PEAK.search(text)
    if not marker or not peak:
        sys.stderr.write(text[-4000:])
        raise RuntimeError("%s did not report its first frame (exit %d)" % (command[0], process.returncode))
    cpu = (usage.ru_utime + usage.ru_stime) * 1000.0
    return int(marker.group(1)) - launched * 1000.0, cpu, int(peak.group(1))


def find_file(home, name):
    # The data and config folders are hidden ones: walk, glob skips them.
    for root, _dirs, files in os.walk(home):
        if name in files:
            return os.path.join(root, name)
    raise RuntimeError("the application made no %s under %s" % (name, home))


def first_start(build):
    """A home in which the application has started once: its database and settings file exist."""
    home = tempfile.mkdtemp(prefix="bw-bench-seed-")
    os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
    run_measured([os.path.join(build, "bin", "brambleworx")], home_env(home))
    return home


def seed_from_file(build, store_file):
    """A home whose database is a copy of store_file; the list shown is its first live list."""
    home = first_start(build)
    path = find_file(home, "brambleworx_v2.sqlite")
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    shutil.copyfile(store_file, path)
    os.chmod(path, 0o600)
    db = sqlite3.connect(path)
    shown = db.execute("SELECT id FROM task_lists WHERE deleted = 0 ORDER BY rowid LIMIT 1").fetchone()[0]
    db.close()
    return home, path, shown


def seed_empty(build):
    """A home whose database is the application's first store without its items: every list it makes,
    none of them holding anything. The list the bare window reads is empty like every other."""
    home = first_start(build)
    path = find_file(home, "brambleworx_v2.sqlite")
    db = sqlite3.connect(path)
    db.execute("DELETE FROM tasks")
    db.commit()
    shown = db.execute("SELECT id FROM task_lists WHERE deleted = 0 ORDER BY rowid LIMIT 1").fetchone()[0]
    db.close()
    return home, path, shown


def seed(build, items, store):
    """A home whose database holds one live to-do list with `items` open items, and when `store` is
    larger, a second live list after it with the rest."""
    home = first_start(build)
    path = find_file(home, "brambleworx_v2.sqlite")
    db = sqlite3.connect(path)
    todo = db.execute("SELECT id FROM task_lists WHERE type = 'todo' AND deleted = 0").fetchone()[0]
    # Only the to-do list stays live, so it is the list selected at start; it holds the items made here.
    db.execute("UPDATE task_lists SET deleted = 1 WHERE id <> ?", (todo,))
    db.execute("UPDATE tasks SET deleted = 1 WHERE list_id <> ?", (todo,))
    db.execute("DELETE FROM tasks WHERE list_id = ?", (todo,))
    now = int(time.time())
    other = str(uuid.uuid4())
    if store > items:
        db.execute("CREATE TEMP TABLE other_list AS SELECT * FROM task_lists WHERE id = ?", (todo,))
        db.execute("UPDATE other_list SET id = ?, title = 'Elsewhere', type = 'bucket'", (other,))
        db.execute("INSERT INTO task_lists SELECT * FROM other_list")
    rows = []
    for i in range(max(items, store)):
        deadline = None if i % 10 == 0 else now - 30 * 86400 + (i * 7919) % (300 * 86400)
        rows.append((now, 0, 1, str(uuid.uuid4()), "Item %d" % i, i % 5, 0, todo if i < items else other,
                     "task" if i % 4 else "appointment", (i % 6) * 1800, "" if i % 3 else "A note %d" % i,
                     deadline, 1 if i % 17 == 0 else 0, None, i, None))
    db.executemany(
        "INSERT INTO tasks (modified_at_utc, deleted, dirty, id, title, importance, title_bold, list_id, type, "
        "time_to_complete, note, deadline_utc, is_all_day, date_time_completed, sort_order, alert_offsets) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()
    return home, path, todo


def add_settings_keys(home, count):
    """Adds `count` keys the application does not know to the settings file, after its own, of every
    type the store keeps, written as the store writes its file."""
    path = find_file(home, "settings.json")
    with open(path, encoding="utf-8") as f:
        settings = json.load(f)
    for i in range(count):
        key = "extraSetting%06d" % i
        settings[key] = ["a text of the kind a setting holds %d" % i, i, i + 0.5, i % 2 == 0,
                         ["first", "second %d" % i]][i % 5]
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps(settings, indent=2, ensure_ascii=False) + "\n")


def median_ratio(numerators, denominators):
    return statistics.median(a / b for a, b in zip(numerators, denominators))


def time_size(build, args, items):
    """Runs the rounds for one size; returns {program: [(ms, cpu ms, kB) per round]}."""
    if args.store_file:
        seed_home, seed_db, list_id = seed_from_file(build, os.path.abspath(args.store_file))
    elif items is None:
        seed_home, seed_db, list_id = seed_empty(build)
    else:
        seed_home, seed_db, list_id = seed(build, items, args.store)
    relative_db = os.path.relpath(seed_db, seed_home)
    keys_home = None
    if args.settings_keys:
        keys_home = tempfile.mkdtemp(prefix="bw-bench-keys-")
        shutil.rmtree(keys_home)
        shutil.copytree(seed_home, keys_home)
        add_settings_keys(keys_home, args.settings_keys)
    programs = ["application", "bare Qt"] + (["app + keys"] if keys_home else [])
    results = {name: [] for name in programs}
    try:
        for run in range(args.runs):
            # A fresh copy of the seeded home for every start, so each finds the same files.
            shift = run % len(programs)
            for name in programs[shift:] + programs[:shift]:
                home = tempfile.mkdtemp(prefix="bw-bench-run-")
                shutil.rmtree(home)
                shutil.copytree(keys_home if name == "app + keys" else seed_home, home)
                if name == "bare Qt":
                    command = [os.path.join(build, "bench", "bench_startup_bare"), os.path.join(home, relative_db),
                               list_id]
                else:
                    command = [os.path.join(build, "bin", "brambleworx")]
                results[name].append(run_measured(command, home_env(home)))
                shutil.rmtree(home, ignore_errors=True)
    finally:
        shutil.rmtree(seed_home, ignore_errors=True)
        if keys_home:
            shutil.rmtree(keys_home, ignore_errors=True)
    return results


def report(results, title):
    print(title)
    for name, runs in results.items():
        times, cpus, peaks = zip(*runs)
        print("  %-12s first frame median %7.1f ms (min %7.1f)   CPU median %7.1f ms   peak memory median %6.1f MB"
              % (name, statistics.median(times), min(times), statistics.median(cpus),
                 statistics.median(peaks) / 1024.0))

    def ratios(name, base, label):
        a, b = list(zip(*results[name])), list(zip(*results[base]))
        print("  %-34s first frame %.2fx   CPU %.2fx   peak memory %.2fx" %
              (label, median_ratio(a[0], b[0]), median_ratio(a[1], b[1]), median_ratio(a[2], b[2])))

    ratios("application", "bare Qt", "application / bare Qt")
    if "app + keys" in results:
        ratios("app + keys", "application", "app + keys / application")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--items", default="empty,0,10000",
                        help="items in the shown list, a size or several separated by commas (0: an empty list; "
                             "empty: an empty store)")
    parser.add_argument("--store", type=int, default=0, help="items in the whole store (default: the size shown)")
    parser.add_argument("--store-file", help="a store file to start on instead")
    parser.add_argument("--settings-keys", type=int, default=0,
                        help="also start with this many keys the application does not know in its settings")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    platform = home_env(tempfile.gettempdir()).get("QT_QPA_PLATFORM", "xcb")

    if args.store_file:
        report(time_size(build, args, 0), "store %s, %d runs, platform %s" % (args.store_file, args.runs, platform))
        return
    for size in args.items.split(","):
        if size.strip() == "empty":
            report(time_size(build, args, None), "empty store, %d runs, platform %s" % (args.runs, platform))
            continue
        items = int(size)
        results = time_size(build, args, items)
        report(results, "%d items shown of %d stored, %d runs, platform %s" %
               (items, max(items, args.store), args.runs, platform))


if __name__ == "__main__":
    main()
