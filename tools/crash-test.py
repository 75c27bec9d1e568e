#!/usr/bin/env python3
"""Kills kestrowan-cli at random moments while it writes, compacts and creates catalogs, and checks after each
round that the catalog is sound, opens, and still holds every row whose write was reported done.

    tools/crash-test.py --rounds 200 [--cli build/src/cli/kestrowan-cli] [--seed 1] [--keep DIR]

Not run by ctest: it takes minutes and depends on timing. Needs the stock sqlite3 tool."""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def run(cli, args, timeout=120):
    return subprocess.run([cli] + args, capture_output=True, text=True, timeout=timeout)


def run_killed(cli, args, delay):
    """Starts the command and kills it after delay seconds; returns (finished, exit code, output)."""
    proc = subprocess.Popen([cli] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        out, _ = proc.communicate(timeout=delay)
        return True, proc.returncode, out
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGKILL)
        proc.communicate()
        return False, None, ""


EXTENSION = None  # the catalog's SQLite extension: the stock tool needs its collation to check indexes


def integrity(path):
    result = subprocess.run(["sqlite3", "-cmd", ".load " + EXTENSION, path, "PRAGMA integrity_check;"],
                            capture_output=True, text=True)
    return result.returncode == 0 and result.stdout.strip() == "ok"


def names(cli, path):
    result = run(cli, ["sql", path, "SELECT [Name] FROM [ktbl2]"])
    if result.returncode != 0:
        return None
    return set(result.stdout.splitlines()[1:])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "src", "cli",
                                                      "kestrowan-cli"))
    parser.add_argument("--extension", default=os.path.join(os.path.dirname(__file__), "..", "build", "src",
                                                            "platform", "libkestrowan_sqlite"))
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", help="work in this folder and keep it")
    args = parser.parse_args()
    if shutil.which("sqlite3") is None:
        sys.exit("the sqlite3 tool is needed")
    global EXTENSION
    EXTENSION = os.path.abspath(args.extension)
    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)
    cli = os.path.abspath(args.cli)
    work = args.keep or tempfile.mkdtemp(prefix="kestrowan-crash-")
    os.makedirs(work, exist_ok=True)
    catalog = os.path.join(work, "Books.kst")

    # A catalog big enough that compaction takes a while: rows doubled by INSERT ... SELECT.
    if run(cli, ["create", catalog]).returncode != 0:
        sys.exit("the catalog could not be created")
    run(cli, ["sql", catalog, "INSERT INTO [ktbl2] ([Name],[Notes]) VALUES ('f', '" + "n" * 400 + "')"])
    for i in range(11):
        run(cli, ["sql", catalog, "INSERT INTO [ktbl2] ([Name],[Notes]) SELECT [Name] & '%d', [Notes] FROM [ktbl2]"
                  % i])
    filler = len(names(cli, catalog))

    # How long each command takes uninterrupted, so kills fall anywhere in it.
    def timed(command):
        start = time.monotonic()
        run(cli, command)
        return time.monotonic() - start

    spare = os.path.join(work, "timing.kst")
    durations = {"create": timed(["create", spare]), "compact": timed(["compact", catalog]),
                 "insert": timed(["sql", catalog, "INSERT INTO [ktbl2] ([Name]) VALUES ('t')"])}
    run(cli, ["sql", catalog, "DELETE * FROM [ktbl2] WHERE [Name] = 't'"])
    durations["update"] = durations["insert"]
    print("rows %d; uninterrupted: %s" % (filler, ", ".join("%s %.3fs" % item for item in durations.items())))
    os.remove(spare)

    committed, maybe = set(), set()
    counts = {"rounds": 0, "corrupt": 0, "lost": 0, "unopenable": 0, "killed": 0, "bad new catalogs": 0}
    by_kind = {}
    for round_ in range(1, args.rounds + 1):
        kind = rng.choice(["insert", "update", "compact", "create"])
        by_kind[kind] = by_kind.get(kind, 0) + 1
        # Most of a run is start-up; the kills lean towards its later part, where the writing is.
        delay = durations[kind] * rng.uniform(0.2, 1.1)
        name = "r%d" % round_
        if kind == "insert":
            command = ["sql", catalog, "INSERT INTO [ktbl2] ([Name],[Notes]) VALUES ('%s', '%s')" % (name, "x" * 300)]
        elif kind == "update":
            command = ["sql", catalog, "UPDATE [ktbl2] SET [Notes] = '%s' WHERE [Name] LIKE 'f1*'" % ("u" * round_)]
        elif kind == "compact":
            command = ["compact", catalog]
        else:
            new = os.path.join(work, "New%d.kst" % round_)
            command = ["create", new]
        finished, code, out = run_killed(cli, command, delay)
        counts["killed"] += not finished
        if kind == "insert":
            (committed if finished and code == 0 and out.strip() == "1" else maybe).add(name)

        counts["rounds"] += 1
        problems = []
        if not integrity(catalog):
            counts["corrupt"] += 1
            problems.append("integrity check fails")
        present = names(cli, catalog)
        if present is None:
            counts["unopenable"] += 1
            problems.append("does not open")
        else:
            missing = committed - present
            if missing or len(present - committed - maybe) < filler:
                counts["lost"] += 1
                problems.append("rows lost: %s" % sorted(missing)[:5])
            committed |= present & maybe  # a row seen once must stay
            maybe -= present
        if kind == "create":
            # The name holds a whole catalog or nothing.
            if os.path.exists(new):
                if not integrity(new) or names(cli, new) is None:
                    counts["bad new catalogs"] += 1
                    problems.append("new catalog %s is not whole" % new)
                os.remove(new)
        if problems:
            print("round %d (%s, killed after %.3fs): %s" % (round_, kind, delay, "; ".join(problems)))

    strays = [n for n in os.listdir(work) if n.startswith(".")]
    compaction_strays = [n for n in strays if n.startswith(".Books.kst.compact-")]
    print("seed %d; %s" % (seed, ", ".join("%s %d" % item for item in sorted(by_kind.items()))))
    print(", ".join("%s %d" % item for item in counts.items()))
    print("committed rows checked %d; working files left at the end: %d of compaction, %d of killed creations"
          % (len(committed), len(compaction_strays), len(strays) - len(compaction_strays)))
    if not args.keep:
        shutil.rmtree(work)
    return 1 if counts["corrupt"] or counts["lost"] or counts["unopenable"] or counts["bad new catalogs"] else 0


if __name__ == "__main__":
    sys.exit(main())
