#!/usr/bin/env python3
"""Start-up benchmark: the application started on a database of 10,000 items in one to-do list (the
first live list, so it is the one selected), with a temporary home, against a bare Qt Widgets window that
reads every column of the same rows and lists them. With --store larger than --items, the rest of the
items stand in a second list that is not shown, so that the store grows while the shown list does not.

For each program and run: the time from launch to its first frame that shows the list (both print
BRAMBLEWORX_FIRST_FRAME_EPOCH_MS and exit; the application does so under
BRAMBLEWORX_BENCH_EXIT_AFTER_FIRST_FRAME), and the peak memory (/usr/bin/time -v).

    xvfb-run -a python3 bench/startup_bench.py --build build [--runs 21] [--items 10000] [--store 100000]

With --store-file, the database is a copy of that file instead (one made by bench_backup_bench --make-store:
a user's store whose first live list is the one shown).

Without a display it falls back to Qt's offscreen platform.
"""

import argparse
import os
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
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
    """Runs command under /usr/bin/time -v; returns (ms to first frame, peak kB)."""
    launched = time.time()
    result = subprocess.run(["/usr/bin/time", "-v"] + command, env=env, capture_output=True, text=True,
                            timeout=timeout)
    marker = MARKER.search(result.stderr)
    peak = PEAK.search(result.stderr)
    if not marker or not peak:
        sys.stderr.write(result.stderr[-4000:])
        raise RuntimeError("%s did not report its first frame (exit %d)" % (command[0], result.returncode))
    return int(marker.group(1)) - launched * 1000.0, int(peak.group(1))


def find_database(home):
    # The data folder is a hidden one: walk, glob skips it.
    for root, _dirs, files in os.walk(home):
        if "brambleworx_v2.sqlite" in files:
            return os.path.join(root, "brambleworx_v2.sqlite")
    raise RuntimeError("the application made no database under " + home)


def seed_from_file(build, store_file):
    """A home whose database is a copy of store_file; the list shown is its first live list."""
    home = tempfile.mkdtemp(prefix="bw-bench-seed-")
    os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
    run_measured([os.path.join(build, "bin", "brambleworx")], home_env(home))
    path = find_database(home)
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    shutil.copyfile(store_file, path)
    os.chmod(path, 0o600)
    db = sqlite3.connect(path)
    shown = db.execute("SELECT id FROM task_lists WHERE deleted = 0 ORDER BY rowid LIMIT 1").fetchone()[0]
    db.close()
    return home, path, shown


def seed(build, items, store):
    """A home whose database holds one live to-do list with `items` open items, and when `store` is
    larger, a second live list after it with the rest."""
    home = tempfile.mkdtemp(prefix="bw-bench-seed-")
    os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
    # The first start creates the database with its default lists and exits after its first frame.
    run_measured([os.path.join(build, "bin", "brambleworx")], home_env(home))
    path = find_database(home)
    db = sqlite3.connect(path)
    todo = db.execute("SELECT id FROM task_lists WHERE type = 'todo' AND deleted = 0").fetchone()[0]
    # Only the to-do list stays live, so it is the list selected at start.
    db.execute("UPDATE task_lists SET deleted = 1 WHERE id <> ?", (todo,))
    db.execute("UPDATE tasks SET deleted = 1 WHERE list_id <> ?", (todo,))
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--items", type=int, default=10000)
    parser.add_argument("--store", type=int, default=0, help="items in the whole store (default: --items)")
    parser.add_argument("--store-file", help="a store file to start on instead")
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    if args.store_file:
        seed_home, seed_db, list_id = seed_from_file(build, os.path.abspath(args.store_file))
    else:
        seed_home, seed_db, list_id = seed(build, args.items, args.store)
    relative_db = os.path.relpath(seed_db, seed_home)
    app_times, app_peaks, bare_times, bare_peaks = [], [], [], []
    try:
        for run in range(args.runs):
            # A fresh copy of the seeded home for every pair; which of the two goes first alternates.
            home = tempfile.mkdtemp(prefix="bw-bench-run-")
            shutil.rmtree(home)
            shutil.copytree(seed_home, home)
            app = [os.path.join(build, "bin", "brambleworx")]
            bare = [os.path.join(build, "bench", "bench_startup_bare"), os.path.join(home, relative_db), list_id]
            for first_app in ([True, False] if run % 2 == 0 else [False, True]):
                ms, kb = run_measured(app if first_app else bare, home_env(home))
                (app_times if first_app else bare_times).append(ms)
                (app_peaks if first_app else bare_peaks).append(kb)
            shutil.rmtree(home, ignore_errors=True)
    finally:
        shutil.rmtree(seed_home, ignore_errors=True)

    def line(name, times, peaks):
        print("%-12s first frame median %7.1f ms (min %7.1f)   peak memory median %7.1f MB" %
              (name, statistics.median(times), min(times), statistics.median(peaks) / 1024.0))

    if args.store_file:
        print("store %s, %d runs, platform %s" % (args.store_file, args.runs,
                                                  home_env(seed_home).get("QT_QPA_PLATFORM", "xcb")))
    else:
        print("%d items shown of %d stored, %d runs, platform %s" % (args.items, max(args.items, args.store),
                                                 args.runs, home_env(seed_home).get("QT_QPA_PLATFORM", "xcb")))
    line("application", app_times, app_peaks)
    line("bare Qt", bare_times, bare_peaks)
    print("ratio        first frame %.2fx   peak memory %.2fx" %
          (statistics.median(app_times) / statistics.median(bare_times),
           statistics.median(app_peaks) / statistics.median(bare_peaks)))


if __name__ == "__main__":
    main()
