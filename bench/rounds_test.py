#!/usr/bin/python3
"""bench/rounds.py against a stand-in benchmark program: which process runs
which runs, and how each kind of figure turns their values into rows."""
import json
import os
import stat
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rounds  # noqa: E402

# Lists its runs, or writes the filtered runs' times (ms, cpu = real; a list
# gives each process of a run the next of its times) and counters as Google
# Benchmark's JSON, and logs each process's runs. Each
# process also logs its arguments and how it found its input: made (where
# VRK_BENCH_DATA points, as a program that generates one does) or read.
FAKE_PROGRAM = textwrap.dedent("""\
    #!/usr/bin/python3
    import json, os, re, sys
    VALUES = json.loads(os.environ["FAKE_VALUES"])
    args = dict(a[2:].split("=", 1) for a in sys.argv[1:])
    data = os.environ.get("VRK_BENCH_DATA")
    made = bool(data) and not os.path.exists(os.path.join(data, "input"))
    if made:
        open(os.path.join(data, "input"), "w").close()
    with open(os.environ["FAKE_LOG"] + ".args", "a") as log:
        log.write(json.dumps({"args": sorted(args), "min_time": args.get("benchmark_min_time"),
                              "data": data, "made": made, "cpus": sorted(os.sched_getaffinity(0))}) + "\\n")
    if "benchmark_list_tests" in args:
        print("\\n".join(VALUES))
        sys.exit(0)
    names = [n for n in VALUES if re.search(args["benchmark_filter"], n)]
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(json.dumps(names) + "\\n")
    def ms(n):
        ms = VALUES[n].get("ms", 1.0)
        if not isinstance(ms, list):
            return ms
        count = os.environ["FAKE_LOG"] + ".count." + n
        i = int(open(count).read()) if os.path.exists(count) else 0
        open(count, "w").write(str(i + 1))
        return ms[i % len(ms)]
    runs = []
    for n in names:
        v = VALUES[n]
        t = ms(n)
        run = {"name": n, "run_name": n, "run_type": "iteration", "time_unit": "ms",
               "cpu_time": t, "real_time": t, "iterations": 10}
        run.update(v.get("counters", {}))
        runs.append(run)
    if "benchmark_out" in args:
        with open(args["benchmark_out"], "w") as out:
            json.dump({"benchmarks": runs}, out)
    """)


class RoundsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.program = os.path.join(self.dir.name, "fake")
        with open(self.program, "w") as f:
            f.write(FAKE_PROGRAM)
        os.chmod(self.program, os.stat(self.program).st_mode | stat.S_IEXEC)
        self.log = os.path.join(self.dir.name, "log")
        self.summary = os.path.join(self.dir.name, "summary")
        self.env = {k: os.environ.get(k) for k in ("FAKE_VALUES", "FAKE_LOG", "BENCH_ROUNDS", "BENCH_TASKSET",
                                                   "VRK_TEST_SWITCH", "BENCH_REST")}
        os.environ.update(FAKE_LOG=self.log, BENCH_ROUNDS="2", BENCH_TASKSET="")
        os.environ.pop("VRK_TEST_SWITCH", None)
        os.environ.pop("BENCH_REST", None)

    def tearDown(self):
        for k, v in self.env.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
        self.dir.cleanup()

    def run_rounds(self, values, targets):
        os.environ["FAKE_VALUES"] = json.dumps(values)
        path = os.path.join(self.dir.name, "fake.targets")
        with open(path, "w") as f:
            f.write(textwrap.dedent(targets))
        with open(os.devnull, "w") as quiet:
            stdout, sys.stdout = sys.stdout, quiet
            try:
                rounds.run(self.program, path, self.summary)
            finally:
                sys.stdout = stdout
        with open(self.summary) as f:
            rows = {r["figure"]: r for r in map(json.loads, f)}
        with open(self.log) if os.path.exists(self.log) else open(os.devnull) as f:
            processes = [json.loads(line) for line in f]
        return rows, processes

    def test_each_view_is_held_against_the_slowest_reference_run_of_its_own_process(self):
        values = {"View/1000/0": {"ms": 5.0}, "View/10/0": {"ms": 1.0},
                  "View/1000/1": {"ms": 8.0},
                  "Short/100/0": {"ms": 1.5}, "Short/10/0": {"ms": 2.0}, "Short/100/1": {"ms": 4.0}}
        rows, processes = self.run_rounds(values, """\
            plain | View/(\\d+)/0 | slowest of Short/\\d+/0 | 2.0 | - | cpu
            smooth | View/(\\d+)/1 | slowest of Short/\\d+/1 | 2.0 | - | cpu
            """)
        # Against 2.0 (the slower of 1.5 and 2.0), not 1.5 or a mean; mode 1 against its own.
        self.assertEqual(rows["fake: plain/1000"]["median"], "2.50")
        self.assertFalse(rows["fake: plain/1000"]["met"])
        self.assertEqual(rows["fake: plain/10"]["median"], "0.50")
        self.assertEqual(rows["fake: smooth/1000"]["median"], "2.00")
        self.assertTrue(rows["fake: smooth/1000"]["met"])
        self.assertEqual(rows["fake: plain/10"]["kind"], "ours/reference")
        # One process a round, the references beside the views, nothing left to run apart.
        self.assertEqual(len(processes), 2)
        self.assertEqual(sorted(processes[0]), sorted(values))

    def test_counters_absolute_and_against_a_peer(self):
        values = {"Bytes/6": {"counters": {"bytes_per_item": 18.0}},
                  "Bytes/7": {"counters": {"bytes_per_item": 21.5}},
                  "Heap": {"ms": 9.0, "counters": {"bytes": 300.0}},
                  "PeerHeap": {"ms": 1.0, "counters": {"bytes": 100.0}}}
        rows, processes = self.run_rounds(values, """\
            bytes per point | Bytes/(\\d) | - | 20 | - | counter bytes_per_item
            heap | Heap | PeerHeap | 1.0 | - | counter bytes
            """)
        self.assertEqual((rows["fake: bytes per point/6"]["median"], rows["fake: bytes per point/6"]["met"]),
                         ("18", True))
        self.assertEqual((rows["fake: bytes per point/7"]["median"], rows["fake: bytes per point/7"]["met"]),
                         ("21.5", False))
        self.assertEqual(rows["fake: bytes per point/7"]["target"], "at most 20")
        self.assertEqual(rows["fake: heap"]["median"], "3")  # the counters' ratio, not the times'
        self.assertEqual(len(processes), 4)  # ours and peer apart, each round

    def test_a_switched_off_figure_is_listed_as_skipped_and_runs_nothing(self):
        values = {"Small": {"ms": 1.0}, "PeerSmall": {"ms": 2.0}}
        targets = """\
            small | Small | PeerSmall | 1.0 | - | cpu
            huge | Huge | PeerHuge | 1.0 | - | cpu | if VRK_TEST_SWITCH
            """
        rows, _ = self.run_rounds(values, targets)
        self.assertIsNone(rows["fake: huge"]["met"])
        self.assertTrue(rows["fake: small"]["met"])
        # Switched on, a figure that matches no run is an error again.
        os.environ["VRK_TEST_SWITCH"] = "1"
        with self.assertRaisesRegex(rounds.Failure, "no benchmark matches 'Huge'"):
            self.run_rounds(values, targets)

    def processes_args(self):
        with open(self.log + ".args") as f:
            return [json.loads(line) for line in f]

    def test_min_time_goes_to_every_benchmark_process_and_the_input_is_made_once(self):
        values = {"Ours": {"ms": 1.0}, "Peer": {"ms": 2.0}, "Other": {"ms": 3.0}}
        rows, _ = self.run_rounds(values, """\
            min time 0.1s
            best of 2
            a | Ours | Peer | 1.0 | - | cpu
            """)
        self.assertTrue(rows["fake: a"]["met"])
        processes = self.processes_args()
        # The listing, 2 rounds of 2 halves twice each, and the run outside the figures.
        self.assertEqual(len(processes), 1 + 2 * 2 * 2 + 1)
        self.assertEqual([p["min_time"] for p in processes[1:]], ["0.1"] * 9)
        self.assertIsNone(processes[0]["min_time"])  # the listing runs nothing
        # One folder for every process of the program, the input made by the first only, then removed.
        folders = {p["data"] for p in processes}
        self.assertEqual(len(folders), 1)
        self.assertEqual([p["made"] for p in processes], [True] + [False] * 9)
        self.assertFalse(os.path.exists(folders.pop()))
        self.assertNotIn("VRK_BENCH_DATA", os.environ)

    def test_pairs_of_processes_take_the_median_of_each_pairs_own_ratio(self):
        # The peer's second process met a fast spell that no ours process met:
        # the fastest of each half would make that round 2.0.
        values = {"Ours": {"ms": [8.0] * 6}, "Peer": {"ms": [10.0, 4.0] + [10.0] * 4},
                  "Grown": {"ms": [1.0, 2.0, 3.0] * 2}}
        rows, processes = self.run_rounds(values, """\
            pairs of 3
            a | Ours | Peer | 1.0 | 1.2 | cpu
            b | Grown | - | 3ms | - | real
            """)
        self.assertEqual((rows["fake: a"]["median"], rows["fake: a"]["worst"]), ("0.80", "0.80"))
        self.assertEqual(rows["fake: a"]["rounds"], 2)
        self.assertTrue(rows["fake: a"]["met"])
        self.assertEqual(rows["fake: b"]["median"], "2 ms")  # an absolute figure: the median of its pairs too
        # Back to back, the side that goes first alternating within a round and between rounds.
        sides = ["peer" if p == ["Peer"] else "ours" for p in processes]
        self.assertEqual(sides, ["ours", "peer", "peer", "ours", "ours", "peer",
                                 "peer", "ours", "ours", "peer", "peer", "ours"])
        with self.assertRaisesRegex(rounds.Failure, "choose one"):
            self.run_rounds(values, "best of 2\npairs of 3\na | Ours | Peer | 1.0 | - | cpu\n")

    def test_one_cpu_puts_every_benchmark_process_on_the_same_cpu(self):
        own = sorted(os.sched_getaffinity(0))
        values = {"Ours": {"ms": 1.0}, "Peer": {"ms": 2.0}, "Other": {"ms": 3.0}}
        two = ",".join(map(str, own[-2:]))
        for taskset, cpu in [("", own[0]), (two, own[-2:][0]), ("%d-%d" % (own[-1], own[-1]), own[-1])]:
            with self.subTest(BENCH_TASKSET=taskset):
                os.environ["BENCH_TASKSET"] = taskset
                for f in (self.log, self.log + ".args"):
                    if os.path.exists(f):
                        os.remove(f)
                rows, _ = self.run_rounds(values, """\
                    pairs of 2
                    one cpu
                    a | Ours | Peer | 1.0 | - | cpu
                    """)
                self.assertEqual(rows["fake: a"]["median"], "0.50")
                # The listing may run anywhere; every benchmark process, the rest's too, on the one CPU.
                processes = self.processes_args()[1:]
                self.assertEqual(len(processes), 2 * 2 * 2 + 1)
                self.assertEqual({tuple(p["cpus"]) for p in processes}, {(cpu,)})
        # Without the line each process may use all the CPUs it is given.
        os.environ["BENCH_TASKSET"] = two
        os.remove(self.log + ".args")
        self.run_rounds(values, "a | Ours | Peer | 1.0 | - | cpu\n")
        self.assertEqual({tuple(p["cpus"]) for p in self.processes_args()}, {tuple(own[-2:])})
        os.environ["BENCH_TASKSET"] = "fast"
        with self.assertRaisesRegex(rounds.Failure, "not a list of CPUs"):
            self.run_rounds(values, "one cpu\na | Ours | Peer | 1.0 | - | cpu\n")

    def test_the_benchmarks_outside_the_figures_run_once_unless_switched_off(self):
        values = {"Ours": {"ms": 1.0}, "Peer": {"ms": 2.0}, "Other": {"ms": 3.0}, "More": {"ms": 3.0}}
        targets = "a | Ours | Peer | 1.0 | - | cpu\n"
        for rest, processes_wanted in [(None, 1 + 2 * 2 + 1), ("1", 1 + 2 * 2 + 1), ("0", 1 + 2 * 2)]:
            with self.subTest(BENCH_REST=rest):
                for f in (self.log, self.log + ".args"):
                    if os.path.exists(f):
                        os.remove(f)
                if rest is not None:
                    os.environ["BENCH_REST"] = rest
                rows, processes = self.run_rounds(values, targets)
                self.assertTrue(rows["fake: a"]["met"])
                self.assertEqual(len(self.processes_args()), processes_wanted)
                self.assertEqual(processes[-1] == ["Other", "More"], rest != "0")

    def test_without_a_min_time_the_library_default_holds_and_each_run_has_a_new_folder(self):
        values = {"Ours": {"ms": 1.0}, "Peer": {"ms": 2.0}}
        targets = "a | Ours | Peer | 1.0 | - | cpu\n"
        self.run_rounds(values, targets)
        self.run_rounds(values, targets)
        processes = self.processes_args()
        self.assertEqual(len(processes), 2 * (1 + 2 * 2))
        self.assertTrue(all(p["min_time"] is None for p in processes))
        self.assertEqual(len({p["data"] for p in processes}), 2)
        self.assertEqual(sum(p["made"] for p in processes), 2)
        with self.assertRaisesRegex(rounds.Failure, "needs a time with a unit"):
            self.run_rounds(values, "min time 0.1\n" + targets)

    def test_lines_that_cannot_be_a_figure(self):
        cases = [
            ("a | X | slowest of Y/(\\d) | 2.0 | - | cpu", "takes no capture group"),
            ("a | X | - | 20 | - | counter bytes", None),
            ("a | X | - | 20ms | - | counter bytes", "plain number"),
            ("a | X | - | 20 | - | cpu", "needs a time with a unit"),
            ("a | X | Y | 1.0 | - | cpu | when Z", "'if VAR'"),
            ("a | X | Y | 1.0 | - | wall", "cpu, real or 'counter NAME'"),
        ]
        for line, error in cases:
            with self.subTest(line=line):
                if error is None:
                    rounds.Figure("t", rounds.split_fields(line))
                else:
                    with self.assertRaisesRegex(rounds.Failure, error):
                        rounds.Figure("t", rounds.split_fields(line))


if __name__ == "__main__":
    unittest.main()
