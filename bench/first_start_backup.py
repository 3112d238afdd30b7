#!/usr/bin/env python3
"""The first start of the day on a large store: the application started on a copy of a store file (one made
by bench_backup_bench --make-store), default settings, so the automatic backup is due. Waits until the backup
is complete (its time stored), follows the resident memory meanwhile, quits as a logout would (SIGTERM), then
restores the backup file into a new store with the app's own restore and checks it holds every row.

    bench_backup_bench --make-store /tmp/store-1m.sqlite --items 1000000 --shown 10000
    DISPLAY=:61 python3 bench/first_start_backup.py --build build --store-file /tmp/store-1m.sqlite

Prints the memory the app held when the backup began (about its first frame), the peak while it ran, the
backup's time and size, and the restore check's line; exits with the check's status.
"""

import argparse
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup_bench import home_env, seed_from_file  # noqa: E402


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def settings_files(home):
    return glob.glob(os.path.join(home, ".config", "**", "settings.json"), recursive=True)


def last_backup(home):
    for path in settings_files(home):
        try:
            with open(path) as f:
                value = json.load(f).get("lastAutoBackup")
            if value:
                return value
        except (OSError, ValueError):
            pass
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--store-file", required=True)
    parser.add_argument("--timeout", type=float, default=600)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    seed_home, seed_db, _ = seed_from_file(build, os.path.abspath(args.store_file))
    home = tempfile.mkdtemp(prefix="bw-first-start-")
    shutil.rmtree(home)
    shutil.copytree(seed_home, home)
    shutil.rmtree(seed_home, ignore_errors=True)
    database = seed_db.replace(seed_home, home)
    # The seeding start may have backed up its first store: the day's backup is still to come.
    backups = os.path.join(home, "brambleworx_backups")
    shutil.rmtree(backups, ignore_errors=True)
    for path in settings_files(home):
        with open(path) as f:
            settings = json.load(f)
        settings.pop("lastAutoBackup", None)
        with open(path, "w") as f:
            json.dump(settings, f)
    env = home_env(home)
    del env["BRAMBLEWORX_BENCH_EXIT_AFTER_FIRST_FRAME"]

    app = subprocess.Popen([os.path.join(build, "bin", "brambleworx")], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    launched = time.time()
    at_start = None
    began = None
    peak = 0
    try:
        while True:
            if time.time() - launched > args.timeout:
                raise RuntimeError("no automatic backup within %.0f s" % args.timeout)
            rss = rss_kb(app.pid)
            # The folder is made as the backup begins (its file is written unnamed until it is whole).
            if at_start is None and os.path.isdir(backups):
                at_start, began = rss, time.time()
            if at_start is not None:
                peak = max(peak, rss)
            if last_backup(home):
                break
            time.sleep(0.02)
        done = time.time()
    finally:
        app.send_signal(signal.SIGTERM)
        app.wait(timeout=60)

    files = glob.glob(os.path.join(backups, "Brambleworx_auto_backup_*.json"))
    if len(files) != 1 or len(os.listdir(backups)) != 1:
        raise RuntimeError("expected one backup file, found %s" % os.listdir(backups))
    print("backup %s: %.1f MB, written in %.1f s from its start; memory when it began %.0f MB, peak while it ran "
          "%.0f MB (+%.0f MB)" % (os.path.basename(files[0]), os.path.getsize(files[0]) / 1e6, done - began,
                                  at_start / 1024, peak / 1024, (peak - at_start) / 1024))
    sys.stdout.flush()
    check = subprocess.run([os.path.join(build, "bench", "bench_backup_bench"), "--check-restore", files[0],
                            "--against", database])
    shutil.rmtree(home, ignore_errors=True)
    sys.exit(check.returncode)


if __name__ == "__main__":
    main()
