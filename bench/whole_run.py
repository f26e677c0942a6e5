#!/usr/bin/env python3
"""The whole program against a plain copy, as processes, and one build of
the program against another.

Generates the benchmark's 40 MB index (tolvan_bench --write-index), then, in
turn, runs tolvan on it and `dd bs=512` copying it to a file, each ROUNDS
times. With --vs OTHER each round also runs the build OTHER (A) beside
TOLVAN (B), the two in alternating order, and prints the median of B's time
over A's pair by pair; OTHER the same as TOLVAN gives the noise of such a
comparison. tolvan runs in a pseudo-terminal of 80x25 that this script drains
without interpreting it (it only answers the start-up position query, as any
terminal does), with the thirteen Returns of a default run piped to its
standard input. Each run is timed from its start to its end, this script's
own work outside the run not counted. Both programs are started the same
way, in a session of their own with a step in the child before the program
starts (for tolvan, taking the terminal as its controlling terminal), so
that the start costs the two alike: that step alone makes Python fork
instead of spawning, which costs over a millisecond. Prints each run's
times, the medians and the median of the ratios pair by pair. Processors
are chosen by running the script under `taskset -c`: every process it
starts keeps them.

    bench/whole_run.py build/tolvan build/tolvan_bench [ROUNDS]
    bench/whole_run.py --vs other/tolvan build/tolvan build/tolvan_bench [ROUNDS]
"""

import argparse
import fcntl
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

POSITION_QUERY = b"\x1b[6n"
POSITION_REPLY = b"\x1b[1;1R"
ANSWERS = b"\r" * 13


def timed(popen_args, drain_fd=None, close_after_start=None, **kwargs):
    """Runs one process; returns (wall, user, sys) seconds."""
    start = time.perf_counter()
    child = subprocess.Popen(popen_args, **kwargs)
    if close_after_start is not None:
        os.close(close_after_start)
    ended = None
    if drain_fd is not None:
        seen = b""
        while True:
            ready, _, _ = select.select([drain_fd], [], [], 0.1)
            if not ready:
                ended = os.wait4(child.pid, os.WNOHANG)
                if ended[0] != 0:
                    break
                ended = None
                continue
            try:
                data = os.read(drain_fd, 65536)
            except OSError:  # the last holder of the terminal has gone
                break
            if not data:
                break
            # Only the tail is kept for a query split across two reads.
            seen = (seen + data)[-16:]
            if POSITION_QUERY in seen:
                os.write(drain_fd, POSITION_REPLY)
                seen = b""
    _, status, usage = ended or os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{popen_args[0]} ended with status {status}")
    return wall, usage.ru_utime, usage.ru_stime


def run_tolvan(tolvan, drive, workdir):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    keys_read, keys_write = os.pipe()
    os.write(keys_write, ANSWERS)
    os.close(keys_write)

    def controlling_terminal():
        fcntl.ioctl(1, termios.TIOCSCTTY, 0)

    env = dict(os.environ, TOLVAN_DRIVE_F=drive, TERM="xterm", LANG="C.UTF-8")
    try:
        # The slave is closed here once the program holds it, so that the
        # drain sees the end of the terminal when the program ends.
        return timed([tolvan], drain_fd=master, close_after_start=slave,
                     stdin=keys_read, stdout=slave,
                     stderr=slave, cwd=workdir, env=env, start_new_session=True,
                     preexec_fn=controlling_terminal)
    finally:
        for fd in (master, keys_read):
            os.close(fd)


def run_dd(index, copy):
    def nothing_to_take():
        pass

    return timed(["dd", f"if={index}", f"of={copy}", "bs=512"],
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 start_new_session=True, preexec_fn=nothing_to_take)


def check_output(tolvan, drive, workdir, expected):
    """A run, untimed, whose output must be the expected one."""
    run_tolvan(tolvan, drive, workdir)
    with open(os.path.join(workdir, "F.DIR"), "rb") as a, \
            open(expected, "rb") as b:
        if a.read() != b.read():
            sys.exit(f"{tolvan}: F.DIR differs from the expected output")


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vs", metavar="OTHER",
                        help="another build of tolvan (A), timed beside TOLVAN (B)")
    parser.add_argument("tolvan")
    parser.add_argument("bench", help="tolvan_bench, which writes the index")
    parser.add_argument("rounds", type=int, nargs="?", default=9)
    args = parser.parse_args()
    tolvan = os.path.abspath(args.tolvan)
    other = os.path.abspath(args.vs) if args.vs else None
    bench = os.path.abspath(args.bench)
    rounds = args.rounds
    folder = tempfile.mkdtemp(prefix="tolvan_whole_run.")
    try:
        drive = os.path.join(folder, "cd")
        workdir = os.path.join(folder, "run")
        os.mkdir(drive)
        os.mkdir(workdir)
        subprocess.run([bench, f"--write-index={drive}"], check=True)
        index = os.path.join(drive, "00_INDEX.TXT")
        expected = os.path.join(drive, "EXPECT.DIR")

        # Warm-ups, and the outputs' checks.
        for build in filter(None, (other, tolvan)):
            check_output(build, drive, workdir, expected)
        run_dd(index, os.path.join(workdir, "COPY"))
        tolvan_runs, other_runs, dd_runs = [], [], []
        for i in range(rounds):
            # A before B in one round, B before A in the next.
            order = [(other, other_runs), (tolvan, tolvan_runs)]
            if other is None:
                order = order[1:]
            elif i % 2:
                order.reverse()
            for build, runs in order:
                runs.append(run_tolvan(build, drive, workdir))
            dd_runs.append(run_dd(index, os.path.join(workdir, "COPY")))

        med = lambda runs, k: statistics.median(r[k] for r in runs)
        if other is None:
            print("round  tolvan wall user  sys   dd wall user  sys   ratio")
        else:
            print("round  A wall user  sys   B wall user  sys   dd wall  "
                  "A/dd  B/dd  B/A")
        ratios, other_ratios, pair_ratios = [], [], []
        for i, (t, d) in enumerate(zip(tolvan_runs, dd_runs), 1):
            ratios.append(t[0] / d[0])
            if other is None:
                print(f"{i:5}  {t[0]:11.3f} {t[1]:.3f} {t[2]:.3f}"
                      f"  {d[0]:7.3f} {d[1]:.3f} {d[2]:.3f}  {ratios[-1]:.3f}")
                continue
            a = other_runs[i - 1]
            other_ratios.append(a[0] / d[0])
            pair_ratios.append(t[0] / a[0])
            print(f"{i:5}  {a[0]:6.3f} {a[1]:.3f} {a[2]:.3f}"
                  f"  {t[0]:6.3f} {t[1]:.3f} {t[2]:.3f}  {d[0]:7.3f}"
                  f"  {other_ratios[-1]:.3f} {ratios[-1]:.3f} {pair_ratios[-1]:.3f}")
        print(f"median wall: tolvan {med(tolvan_runs, 0):.3f} s, "
              f"dd {med(dd_runs, 0):.3f} s; user {med(tolvan_runs, 1):.3f} "
              f"against {med(dd_runs, 1):.3f}, sys {med(tolvan_runs, 2):.3f} "
              f"against {med(dd_runs, 2):.3f}")
        if other is None:
            print(f"median ratio of the pairs: {statistics.median(ratios):.3f}")
            return
        print(f"median wall: A {med(other_runs, 0):.3f} s, "
              f"user {med(other_runs, 1):.3f}, sys {med(other_runs, 2):.3f}")
        print(f"median ratio to dd: A {statistics.median(other_ratios):.3f}, "
              f"B {statistics.median(ratios):.3f}")
        print(f"median B/A of the pairs: {statistics.median(pair_ratios):.3f}")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
