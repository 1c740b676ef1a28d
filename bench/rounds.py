#!/usr/bin/python3
"""Interleaved rounds of a benchmark program's figures, ours against a peer.

A program bench/<name>.cpp that compares with a peer has a sidecar
bench/<name>.targets, one figure a line ('#' starts a comment):

    label | ours regex | peer regex | target | worst-round limit or - | measure [| if VAR]

The regexes fully match Google Benchmark run names; one capture group pairs
ours and peer runs of equal capture (one line covers every size). A regex's
alternatives go inside a group: '|' outside parentheses separates fields. A peer regex
'-' makes an absolute figure: the target and the limit are then times with a
unit (250us, 0.1ms, 3s). A peer field 'slowest of REGEX' (REGEX without a
capture group) holds each ours run against the slowest of the program's own
runs that REGEX matches, measured in the same process as ours: e.g. every view
of a long series against the slowest frame of a short one.

The measure is cpu or real (the run's time), or 'counter NAME': the run's user
counter NAME (e.g. bytes per point); an absolute figure's target is then a
plain number. A last field 'if VAR' keeps the figure only while the
environment variable VAR is set and not 0 (a program registers such runs
under the same switch); otherwise it is listed as skipped.

Each round runs all ours benchmarks of the program in one process and all peer
benchmarks in another, alternating which goes first; a figure is the median of
the per-round ratios ours / peer (or times), beside the worst round.

A line 'best of N' in the targets file runs each half N times per round,
ours and peer by turns, and takes each benchmark's fastest: on a shared machine
a whole process can run at half speed (a busy neighbour on its core), and a
round that met such a process on one side only would decide the figure.

A line 'pairs of N' runs N pairs of processes per round instead, ours and the
peer back to back (which goes first alternates), and takes the median of the
pairs' ratios (or values) as the round's: a loaded core's speed changes in
spells of seconds, which the two processes of a pair share, where the fastest
of each half's processes may come from a fast spell that only one side met.

A line 'one cpu' runs every process of the program on one CPU, the first of
BENCH_TASKSET (or of those rounds.py may use): a shared machine's CPUs can
differ in speed by nearly two times for minutes (a busy neighbour on the
core under one of them), and processes placed on two such CPUs would compare
the CPUs rather than the work. For programs whose runs use one thread.

A line 'min time T' (T a time with a unit, e.g. 0.1s) gives every benchmark of
the program that sets no time or count of its own that minimum time a run: the
library's default (half a second) is more than a stable figure of runs of
milliseconds needs, and each half runs it again every round.

Every process of a program's run (the listing, the rounds and the benchmarks
outside the figures) sees VRK_BENCH_DATA, a folder of its own removed at the
end: a program writes an input it generates there once and the others read
it, rather than each process making the same input again (bench_util.h).

    rounds.py run PROGRAM TARGETS SUMMARY   (rounds: BENCH_ROUNDS, default 5)
    rounds.py summary SUMMARY

The benchmarks of the program that no figure names run once after the
rounds, unless BENCH_REST is 0.

SUMMARY collects the figures of every program run, for the closing table. The
exit status is 1 only when a benchmark fails; a missed target is reported.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

UNITS_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}
DEFAULT_ROUNDS = 5


class Failure(Exception):
    pass


COUNTER = re.compile(r"counter\s+(\w+)")
CONDITION = re.compile(r"if\s+(\w+)")
SLOWEST_OF = re.compile(r"slowest of\s+(.+)")


def switched_on(variable):
    return os.environ.get(variable, "") not in ("", "0")


class Figure:
    def __init__(self, where, fields):
        if len(fields) == 5:
            fields.append("cpu")
        self.condition = None
        if len(fields) == 7:
            m = CONDITION.fullmatch(fields.pop())
            if not m:
                raise Failure("%s: the seventh field is 'if VAR'" % where)
            self.condition = m.group(1)
        if len(fields) != 6:
            raise Failure("%s: expected 5 to 7 fields separated by '|', found %d" % (where, len(fields)))
        self.label, ours, peer, target, worst, self.measure = fields
        counter = COUNTER.fullmatch(self.measure)
        self.counter = counter.group(1) if counter else None
        if self.measure not in ("cpu", "real") and not counter:
            raise Failure("%s: the measure is cpu, real or 'counter NAME', not '%s'" % (where, self.measure))
        self.absolute = peer == "-"
        slowest = SLOWEST_OF.fullmatch(peer)
        self.ours = compile_regex(where, ours)
        self.peer = self.reference = None
        if slowest:
            self.reference = compile_regex(where, slowest.group(1))
            if self.reference.groups:
                raise Failure("%s: the regex after 'slowest of' takes no capture group" % where)
        elif not self.absolute:
            self.peer = compile_regex(where, peer)
        # A time with a unit only for an absolute figure of times.
        unit = "required" if self.absolute and not self.counter else "none"
        self.target = parse_limit(where, target, unit)
        self.worst_limit = None if worst == "-" else parse_limit(where, worst, unit)
        self.target_text = target
        self.worst_text = worst

    def enabled(self):
        return self.condition is None or switched_on(self.condition)

    def kind(self):
        if self.absolute:
            return self.counter or "time"
        return "ours/reference" if self.reference else "ours/peer"

    def value(self, measured):
        """The figure's value of one run from its measured values."""
        return measured[self.counter] if self.counter else measured[self.measure]


def compile_regex(where, text):
    try:
        regex = re.compile(text)
    except re.error as e:
        raise Failure("%s: bad regex '%s': %s" % (where, text, e))
    if regex.groups > 1:
        raise Failure("%s: regex '%s' has more than one capture group" % (where, text))
    return regex


def parse_limit(where, text, unit_wanted):
    """A ratio or a counter's value (unit_wanted 'none'), or a time in
    milliseconds (unit_wanted 'required')."""
    m = re.fullmatch(r"([0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*(ns|us|ms|s)?", text)
    if not m:
        raise Failure("%s: '%s' is not a number" % (where, text))
    value, unit = float(m.group(1)), m.group(2)
    if unit_wanted == "required" and not unit:
        raise Failure("%s: an absolute figure needs a time with a unit (ns, us, ms, s), not '%s'" % (where, text))
    if unit_wanted == "none" and unit:
        raise Failure("%s: a ratio or a counter's figure takes a plain number, not the time '%s'" % (where, text))
    return value * UNITS_MS[unit] if unit else value


def split_fields(line):
    """The line cut at each '|' outside parentheses and brackets, so that a
    regex's alternatives, written in a group, stay whole: Ours/(Miller|Conic)."""
    fields, depth, start, i = [], 0, 0, 0
    while i < len(line):
        c = line[i]
        if c == "\\":
            i += 2
            continue
        if c in "([":
            depth += 1
        elif c in ")]":
            depth = max(0, depth - 1)
        elif c == "|" and depth == 0:
            fields.append(line[start:i].strip())
            start = i + 1
        i += 1
    fields.append(line[start:].strip())
    return fields


BEST_OF = re.compile(r"best of ([1-9][0-9]*)")
PAIRS_OF = re.compile(r"pairs of ([1-9][0-9]*)")
ONE_CPU = re.compile(r"one cpu")
MIN_TIME = re.compile(r"min time\s+(.+)")


def setting(line):
    """A line that sets how the program runs ('best of N', 'pairs of N', 'one cpu', 'min time T'), else None."""
    return BEST_OF.fullmatch(line) or PAIRS_OF.fullmatch(line) or ONE_CPU.fullmatch(line) or MIN_TIME.fullmatch(line)


def read_settings(path):
    """The processes per half and round (1 unless a 'best of N' line), the
    pairs of processes per round (0 unless a 'pairs of N' line), the minimum
    time of a run in seconds (None: the library's default) and whether the
    processes share one CPU."""
    best_of, pairs, min_time, one_cpu = 1, 0, None, False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            m = BEST_OF.fullmatch(line)
            if m:
                best_of = int(m.group(1))
            m = PAIRS_OF.fullmatch(line)
            if m:
                pairs = int(m.group(1))
            m = MIN_TIME.fullmatch(line)
            if m:
                min_time = parse_limit("%s:%d" % (path, number), m.group(1), "required") / 1000
            one_cpu = one_cpu or bool(ONE_CPU.fullmatch(line))
    if pairs and best_of > 1:
        raise Failure("%s: 'best of' and 'pairs of' are two ways to run a round; choose one" % path)
    return best_of, pairs, min_time, one_cpu


def read_targets(path):
    figures = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#") or setting(line):
                continue
            figures.append(Figure("%s:%d" % (path, number), split_fields(line)))
    if not figures:
        raise Failure("%s holds no figure" % path)
    return figures


def key(match):
    return match.group(1) if match.re.groups else ""


def sort_key(capture):
    """Sizes in numeric order, other captures by text."""
    return [(0, int(p), "") if p.isdigit() else (1, 0, p) for p in re.split(r"(\d+)", capture) if p]


def environment():
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    # Tells the program that it runs half of a comparison: no in-process report.
    env["VRK_BENCH_ROUNDS"] = "1"
    return env


def command(program, *args, cpu=None):
    pin = str(cpu) if cpu is not None else os.environ.get("BENCH_TASKSET", "")
    return (["taskset", "-c", pin] if pin else []) + [program] + list(args)


def first_cpu():
    """The lowest CPU of BENCH_TASKSET ('4,5', '2-3'), or of this process's own."""
    pin = os.environ.get("BENCH_TASKSET", "")
    if not pin:
        return min(os.sched_getaffinity(0))
    try:
        return min(int(part.split("-")[0]) for part in pin.split(","))
    except ValueError:
        raise Failure("BENCH_TASKSET=%s is not a list of CPUs" % pin)


def list_runs(program):
    out = subprocess.run(command(program, "--benchmark_list_tests=true"), env=environment(),
                         capture_output=True, text=True)
    if out.returncode != 0:
        raise Failure("%s --benchmark_list_tests failed:\n%s" % (program, out.stderr))
    return [line.strip() for line in out.stdout.splitlines() if line.strip()]


def literal_filter(names):
    """A filter naming exactly these runs, in a dialect any build of the library reads."""
    return "^(" + "|".join(re.sub(r"([][.^$*+?(){}|\\])", r"\\\1", n) for n in names) + ")$"


def min_time_args(min_time):
    return [] if min_time is None else ["--benchmark_min_time=%g" % min_time]


def run_half(program, names, min_time=None, cpu=None):
    """The named runs measured by one process: {name: {"cpu": ms, "real": ms,
    counter: value, ...}}."""
    fd, out_file = tempfile.mkstemp(suffix=".json", prefix="vrk_rounds_")
    os.close(fd)
    try:
        proc = subprocess.run(command(program, "--benchmark_filter=" + literal_filter(names),
                                      "--benchmark_out=" + out_file, "--benchmark_out_format=json",
                                      *min_time_args(min_time), cpu=cpu),
                              env=environment(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if proc.returncode != 0:
            raise Failure("%s exited with %d:\n%s" % (program, proc.returncode, proc.stderr))
        with open(out_file, encoding="utf-8") as f:
            report = json.load(f)
    finally:
        os.remove(out_file)
    measured = {}
    for b in report.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            raise Failure("%s: %s failed: %s" % (program, name, b.get("error_message", "")))
        scale = UNITS_MS[b.get("time_unit", "ns")]
        values = {k: v for k, v in b.items() if isinstance(v, (int, float)) and not isinstance(v, bool)}
        values.update(cpu=b["cpu_time"] * scale, real=b["real_time"] * scale)
        measured[name] = values
    missing = [n for n in names if n not in measured]
    if missing:
        raise Failure("%s reported no time for %s" % (program, ", ".join(missing)))
    return measured


def merge_best(best, measured):
    """Each run's lowest values over the processes of a half."""
    for name, values in measured.items():
        if name in best:
            values = {k: min(v, best[name][k]) if k in best[name] else v for k, v in values.items()}
        best[name] = values


class Pair:
    """One figure at one capture: the runs compared and the values per round.
    The other side is a peer run, the reference runs (the slowest counts) or
    nothing (an absolute figure)."""

    def __init__(self, figure, capture, ours, peer=None, reference=()):
        self.figure, self.capture, self.ours, self.peer = figure, capture, ours, peer
        self.reference = list(reference)
        self.values = []

    def label(self):
        return self.figure.label + ("/" + self.capture if self.capture else "")

    def value(self, measured, name):
        try:
            return self.figure.value(measured[name])
        except KeyError:
            raise Failure("%s reported no %s (figure %s)" % (name, self.figure.measure, self.label()))

    def one(self, measured):
        """The figure's value of one measurement: the ratio, or the value of an absolute figure."""
        ours = self.value(measured, self.ours)
        if self.figure.absolute:
            return ours
        if self.reference:
            other = max(self.value(measured, n) for n in self.reference)
        else:
            other = self.value(measured, self.peer)
        return ours / other if other > 0 else float("inf")

    def add(self, measured):
        self.values.append(self.one(measured))

    def add_pairs(self, pairs):
        """A round of pairs of processes: the median of the pairs' values."""
        self.values.append(statistics.median(self.one(m) for m in pairs))


def match_runs(program, regex, names):
    """{capture: run name} of the runs regex matches, one run per capture."""
    found = {}
    for n in names:
        m = regex.fullmatch(n)
        if m:
            if key(m) in found:
                raise Failure("%s: '%s' matches %s and %s; add a capture group to tell them apart"
                              % (program, regex.pattern, found[key(m)], n))
            found[key(m)] = n
    return found


def make_pairs(program, figures, names):
    pairs = []
    for f in figures:
        if not f.enabled():
            continue
        ours = match_runs(program, f.ours, names)
        if not ours:
            raise Failure("%s: no benchmark matches '%s' (figure %s)" % (program, f.ours.pattern, f.label))
        if f.absolute:
            pairs += [Pair(f, c, ours[c]) for c in sorted(ours, key=sort_key)]
            continue
        if f.reference:
            reference = [n for n in names if f.reference.fullmatch(n)]
            if not reference:
                raise Failure("%s: no benchmark matches the reference '%s' (figure %s)"
                              % (program, f.reference.pattern, f.label))
            pairs += [Pair(f, c, ours[c], reference=reference) for c in sorted(ours, key=sort_key)]
            continue
        peer = match_runs(program, f.peer, names)
        both = sorted(set(ours) & set(peer), key=sort_key)
        for c in sorted(set(ours) ^ set(peer), key=sort_key):
            print("note: figure %s has no %s half at '%s'" % (f.label, "peer" if c in ours else "ours", c))
        if not both:
            raise Failure("%s: figure %s pairs no ours run with a peer run" % (program, f.label))
        pairs += [Pair(f, c, ours[c], peer[c]) for c in both]
    return pairs


def format_ms(ms):
    if ms >= 1000:
        return "%.3g s" % (ms / 1000)
    if ms >= 1:
        return "%.3g ms" % ms
    if ms >= 1e-3:
        return "%.3g us" % (ms * 1e3)
    return "%.3g ns" % (ms * 1e6)


def show_value(figure, value):
    if figure.absolute and not figure.counter:
        return format_ms(value)
    return "%.3g" % value if figure.counter or value < 0.1 else "%.2f" % value


def target_text(figure):
    text = ("under " if figure.absolute and not figure.counter else "at most ") + figure.target_text
    if figure.worst_limit is not None:
        text += ", worst " + figure.worst_text
    return text


def result(pair):
    f = pair.figure
    median = statistics.median(pair.values)
    worst = max(pair.values)
    met = median <= f.target and (f.worst_limit is None or worst <= f.worst_limit)
    return {"figure": pair.label(), "median": show_value(f, median), "worst": show_value(f, worst),
            "target": target_text(f), "kind": f.kind(), "rounds": len(pair.values), "met": met}


def skipped(figure):
    """The row of a figure switched off: listed, so that the summary shows what was not measured."""
    return {"figure": figure.label, "median": "-", "worst": "-", "target": target_text(figure),
            "kind": figure.kind(), "rounds": 0, "met": None, "skipped": "%s off" % figure.condition}


COLUMNS = [("figure", "figure"), ("kind", ""), ("median", "median"), ("worst", "worst round"),
           ("target", "target"), ("met", "")]


def verdict(row):
    if row["met"] is None:
        return "skipped (%s)" % row.get("skipped", "")
    return "met" if row["met"] else "NOT MET"


def print_table(rows):
    cells = [[h for _, h in COLUMNS]]
    for r in rows:
        cells.append([verdict(r) if k == "met" else str(r[k]) for k, _ in COLUMNS])
    widths = [max(len(row[i]) for row in cells) for i in range(len(COLUMNS))]
    for row in cells:
        print("  ".join(c.ljust(w) if i in (0, 1, 4) else c.rjust(w)
                        for i, (c, w) in enumerate(zip(row, widths))).rstrip())


def run(program, targets, summary):
    data = tempfile.mkdtemp(prefix="vrk_bench_data_")
    before = os.environ.get("VRK_BENCH_DATA")
    os.environ["VRK_BENCH_DATA"] = data
    try:
        run_program(program, targets, summary)
    finally:
        if before is None:
            os.environ.pop("VRK_BENCH_DATA", None)
        else:
            os.environ["VRK_BENCH_DATA"] = before
        shutil.rmtree(data, ignore_errors=True)


def run_program(program, targets, summary):
    name = os.path.basename(program)
    figures = read_targets(targets)
    best_of, pair_count, min_time, one_cpu = read_settings(targets)
    cpu = first_cpu() if one_cpu else None
    names = list_runs(program)
    pairs = make_pairs(name, figures, names)
    # The reference runs are the program's own: they run in the ours process.
    ours = sorted({p.ours for p in pairs} | {n for p in pairs for n in p.reference})
    peer = sorted({p.peer for p in pairs if p.peer})
    rounds = int(os.environ.get("BENCH_ROUNDS", DEFAULT_ROUNDS))
    print("%d rounds, ours and peer in separate processes, alternating%s%s%s%s%s" % (
        rounds, "" if best_of == 1 else ", the fastest of %d processes per half" % best_of,
        "" if not pair_count else ", the median of %d pairs of processes per round" % pair_count,
        "" if min_time is None else ", each run at least %g s" % min_time,
        "" if cpu is None else ", every process on CPU %d" % cpu,
        "" if rounds >= DEFAULT_ROUNDS else " (fewer than %d: not a figure to quote)" % DEFAULT_ROUNDS))
    for r in range(rounds if pairs else 0):
        halves = [ours, peer] if r % 2 == 0 else [peer, ours]
        if pair_count:
            measured_pairs = []
            for i in range(pair_count):
                measured = {}
                for half in halves if i % 2 == 0 else halves[::-1]:
                    if half:
                        measured.update(run_half(program, half, min_time, cpu))
                measured_pairs.append(measured)
            for p in pairs:
                p.add_pairs(measured_pairs)
        else:
            measured = {}
            for _ in range(best_of):
                for half in halves:
                    if half:
                        merge_best(measured, run_half(program, half, min_time, cpu))
            for p in pairs:
                p.add(measured)
        print("  round %d of %d done" % (r + 1, rounds), flush=True)
    rows = [result(p) for p in pairs] + [skipped(f) for f in figures if not f.enabled()]
    print_table(rows)
    with open(summary, "a", encoding="utf-8") as f:
        for row in rows:
            f.write(json.dumps(dict(row, figure=name + ": " + row["figure"])) + "\n")
    # Benchmarks no figure names still run once, as a program without figures
    # does, unless BENCH_REST is 0 (a whole ./bench.sh run, which is for the figures).
    rest = [n for n in names if n not in set(ours) | set(peer)]
    if rest and not rest_wanted():
        print("-- %s: %d benchmarks outside the figures not run (BENCH_REST=1 runs them)" % (name, len(rest)))
    elif rest:
        print("-- %s, the benchmarks outside the figures" % name)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.pop("VRK_BENCH_ROUNDS", None)
        proc = subprocess.run(command(program, "--benchmark_filter=" + literal_filter(rest),
                                      *min_time_args(min_time), cpu=cpu), env=env)
        if proc.returncode != 0:
            raise Failure("%s exited with %d" % (program, proc.returncode))


def rest_wanted():
    return os.environ.get("BENCH_REST", "") != "0"


def summary(path):
    rows = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            rows = [json.loads(line) for line in f if line.strip()]
    if not rows:
        return
    print("\n== Summary: median of the rounds (ours / peer or reference, the time or the counter), worst round, target")
    print_table(rows)
    missed = sum(1 for r in rows if r["met"] is False)
    skipped_count = sum(1 for r in rows if r["met"] is None)
    measured = len(rows) - skipped_count
    print("%d of %d figures met%s%s" % (measured - missed, measured, "" if not missed else "; %d NOT MET" % missed,
                                        "" if not skipped_count else "; %d skipped" % skipped_count))


def main(argv):
    try:
        if len(argv) == 5 and argv[1] == "run":
            run(argv[2], argv[3], argv[4])
        elif len(argv) == 3 and argv[1] == "summary":
            summary(argv[2])
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except Failure as e:
        print("error: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
