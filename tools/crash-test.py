#!/usr/bin/env python3
"""Kills kestrowan-cli at random moments while it writes (statements, imports, replacements, categories from a
template, the quick-search index's catch-up), compacts and creates catalogs, now and then while another program
holds a read transaction on the catalog, and checks after each round that the catalog is sound, opens, still holds
every row whose write was reported done, and holds each import and replacement whole or not at all.

    tools/crash-test.py --rounds 200 [--cli build/src/cli/kestrowan-cli] [--seed 1] [--keep DIR]

Not run by ctest: it takes minutes and depends on timing. Needs the stock sqlite3 tool."""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import sqlite3
import tempfile
import threading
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
    return column(cli, path, "SELECT [Name] FROM [ktbl2]")


def column(cli, path, sql):
    result = run(cli, ["sql", path, sql])
    if result.returncode != 0:
        return None
    return set(result.stdout.splitlines()[1:])


def category_id(cli, path, name):
    ids = column(cli, path, "SELECT [ID] FROM [Categories] WHERE [Name] = '%s'" % name)
    return next(iter(ids)) if ids else None


class Reader(threading.Thread):
    """Another program reading the catalog: a read transaction held for a while, as the sqlite3 tool or a read-only
    view holds one. It may not get in (the program holds the file while it writes): that is no failure."""

    def __init__(self, path, hold):
        super().__init__(daemon=True)
        self.path, self.hold, self.started_reading = path, hold, threading.Event()

    def run(self):
        try:
            connection = sqlite3.connect("file:%s?mode=ro" % self.path, uri=True, timeout=0,
                                         isolation_level=None)
            connection.execute("BEGIN")
            connection.execute("SELECT count(*) FROM sqlite_schema").fetchall()
            self.started_reading.set()
            time.sleep(self.hold)
            connection.execute("COMMIT")
            connection.close()
        except sqlite3.Error:
            pass
        finally:
            self.started_reading.set()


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
    # An ordinary category for replacements (every item's Shelf the same letter, so that a replacement is seen whole
    # or not at all) and the template that categories are added from.
    if run(cli, ["add-category", catalog, "Novels"]).returncode != 0:
        sys.exit("the category could not be added")
    run(cli, ["add-column", catalog, "Novels", "Shelf", "Plain Text"])
    novels = category_id(cli, catalog, "Novels")
    run(cli, ["sql", catalog, "INSERT INTO [ktbl%s] ([Title],[Shelf]) VALUES ('n', 'A')" % novels])
    for i in range(8):
        run(cli, ["sql", catalog, "INSERT INTO [ktbl%s] ([Title],[Shelf]) SELECT [Title] & '%d', [Shelf] FROM [ktbl%s]"
                  % (novels, i, novels)])
    template = os.path.join(work, "Shelf.kpf")
    if run(cli, ["export-template", catalog, "Novels", template]).returncode != 0:
        sys.exit("the template could not be written")
    lines = os.path.join(work, "lines.csv")

    def write_import(tag):
        with open(lines, "w", encoding="utf-8") as f:
            f.write("Name,Notes\r\n")
            for k in range(2000):
                f.write('"%s_%d","%s"\r\n' % (tag, k, "i" * 200))
        return ["%s_%d" % (tag, k) for k in range(2000)]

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
    durations["search"] = timed(["search", catalog, "zzz"])
    write_import("timing")
    durations["import"] = timed(["import", catalog, "People", lines, "--header"])
    run(cli, ["sql", catalog, "DELETE * FROM [ktbl2] WHERE [Name] LIKE 'timing_*'"])
    durations["replace"] = timed(["replace", catalog, "Novels", "Shelf", "A", "A"])
    durations["template"] = timed(["add-category", catalog, "Timing", "--template", template])
    print("rows %d; uninterrupted: %s" % (filler, ", ".join("%s %.3fs" % item for item in durations.items())))
    os.remove(spare)

    committed, maybe = set(), set()
    counts = {"rounds": 0, "corrupt": 0, "lost": 0, "unopenable": 0, "killed": 0, "bad new catalogs": 0,
              "done but not in the file": 0, "not whole": 0, "with a reader": 0, "refused while read": 0}
    by_kind = {}
    shelf = "A"
    imports = []  # (names, reported done) of every import so far
    for round_ in range(1, args.rounds + 1):
        kind = rng.choice(["insert", "update", "compact", "create", "import", "replace", "template", "search"])
        by_kind[kind] = by_kind.get(kind, 0) + 1
        # Most of a run is start-up; the kills lean towards its later part, where the writing is.
        delay = durations[kind] * rng.uniform(0.2, 1.1)
        name = "r%d" % round_
        new_shelf = "B" if shelf == "A" else "A"
        if kind == "insert":
            command = ["sql", catalog, "INSERT INTO [ktbl2] ([Name],[Notes]) VALUES ('%s', '%s')" % (name, "x" * 300)]
        elif kind == "update":
            command = ["sql", catalog, "UPDATE [ktbl2] SET [Notes] = '%s' WHERE [Name] LIKE 'f1*'" % ("u" * round_)]
        elif kind == "compact":
            command = ["compact", catalog]
        elif kind == "import":
            imported = write_import(name)
            command = ["import", catalog, "People", lines, "--header"]
        elif kind == "replace":
            command = ["replace", catalog, "Novels", "Shelf", shelf, new_shelf]
        elif kind == "template":
            command = ["add-category", catalog, "T%d" % round_, "--template", template]
        elif kind == "search":
            # Notes new items for the index first, so that its catch-up has something to write.
            run(cli, ["sql", catalog, "UPDATE [ktbl2] SET [Notes] = [Notes] WHERE [Name] LIKE 'f2*'"])
            command = ["search", catalog, "lantern"]
        else:
            new = os.path.join(work, "New%d.kst" % round_)
            command = ["create", new]
        reader = None
        if kind != "create" and rng.random() < 0.4:
            # Held past the program's busy wait now and then, so that its commit is refused.
            reader = Reader(catalog, rng.uniform(0.0, 3.0))
            reader.start()
            reader.started_reading.wait()
            counts["with a reader"] += 1
        finished, code, out = run_killed(cli, command, delay + (reader.hold if reader else 0))
        if reader:
            reader.join()
        counts["killed"] += not finished
        done = finished and code == 0
        counts["refused while read"] += bool(reader and finished and code != 0)
        if kind == "insert":
            (committed if done and out.strip() == "1" else maybe).add(name)
        if kind == "import":
            imports.append((set(imported), done))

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
            for rows, reported in imports:
                seen = rows & present
                if reported and seen != rows:
                    counts["done but not in the file"] += 1
                    problems.append("an import reported done is not in the file")
                if seen and seen != rows:
                    counts["not whole"] += 1
                    problems.append("an import is in the file in part")
            # An import reported done, or seen once, must stay whole.
            imports = [(rows, reported or bool(rows & present)) for rows, reported in imports]
        if kind == "replace":
            shelves = column(cli, catalog, "SELECT DISTINCT [Shelf] FROM [ktbl%s]" % novels)
            if shelves is not None:
                if len(shelves) != 1:
                    counts["not whole"] += 1
                    problems.append("a replacement is in the file in part: %s" % sorted(shelves))
                elif done and shelves != {new_shelf}:
                    counts["done but not in the file"] += 1
                    problems.append("a replacement reported done is not in the file")
                shelf = next(iter(shelves)) if len(shelves) == 1 else shelf
        if kind == "template":
            added = category_id(cli, catalog, "T%d" % round_)
            if done and added is None:
                counts["done but not in the file"] += 1
                problems.append("a category reported added is not in the file")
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
    return 1 if (counts["corrupt"] or counts["lost"] or counts["unopenable"] or counts["bad new catalogs"] or
                 counts["done but not in the file"] or counts["not whole"]) else 0


if __name__ == "__main__":
    sys.exit(main())
