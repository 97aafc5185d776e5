"""The project's own mutation run; scripts/mutants starts it (see there for the options).

Each mutant is one small change to one line of a source file under engine/, files/ or cli/:
a comparison turned into its neighbour, && and || swapped, a constant moved by one, a
statement dropped, a condition negated. Every mutant is built in a copy of the checkout and
run against the GoogleTest suites that link the changed file; it is killed when a test fails
(or the suite crashes or hangs), and it survives when every test passes. A mutant whose object
file comes out byte for byte as the original's cannot be told apart by any test: it counts as
the same code. Mutants known to change nothing that matters are listed, with why, in the file
`equivalent` beside this one and reported apart from the survivors.

The checkout's own files are only read. Each worker has a copy of the tree and a build folder
of its own under build-mutants/; a copy is brought back to the checkout's content at the start
of every run, so an interrupted run leaves nothing behind that the next one keeps.
"""

import argparse
import collections
import concurrent.futures
import dataclasses
import fcntl
import hashlib
import html
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
EQUIVALENT = Path(__file__).resolve().parent / "equivalent"
WORK = ROOT / "build-mutants"
FOLDERS = ("engine", "files", "cli")
TARGETS = ("tcoder_engine_tests", "tcoder_files_tests", "tcoder_cli_tests", "tcoder-cli")
SUITES = {
    "tcoder_engine_tests": "tests/engine/tcoder_engine_tests",
    "tcoder_files_tests": "tests/files/tcoder_files_tests",
    "tcoder_cli_tests": "tests/cli/tcoder_cli_tests",
}
# A test that takes longer than this in the unchanged build runs only once the quick ones
# have passed: most mutants fall to a quick test.
SLOW_TEST_SECONDS = 0.3

# A mutant runs the suites with whatever rights the run has. As root one mutant once made the
# machine's /dev/null unwritable for everyone else (apt among them): the suites run as root get
# a /dev of their own, in a mount namespace, with only the devices the tests use.
PRIVATE_DEV = r"""
set -e
mount -t tmpfs -o mode=755,nosuid tcoder-mutant-dev /dev
for device in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0 fuse:10:229; do
  IFS=: read -r name major minor <<<"$device"
  mknod -m 666 "/dev/$name" c "$major" "$minor"
done
mkdir /dev/shm /dev/pts
ln -s /proc/self/fd /dev/fd
ln -s fd/0 /dev/stdin; ln -s fd/1 /dev/stdout; ln -s fd/2 /dev/stderr
exec "$@"
"""


def sandboxed(args):
    if os.geteuid() != 0:
        return args
    return ["unshare", "--mount", "--propagation", "private", "bash", "-c", PRIVATE_DEV,
            "private-dev", *args]


# ---- The mutants ----------------------------------------------------------------------------


@dataclasses.dataclass(frozen=True)
class Mutant:
    path: str  # relative to the top of the checkout
    line: int  # 1-based
    kind: str
    original: str  # the whole line, as it is
    mutated: str
    # The code line before it, when the file holds the line more than once: the key then tells
    # them apart.
    after: str = ""

    def key(self):
        """What the equivalent file lists: where() without the line number. For a line the
        file holds more than once, the line before it too."""
        key = f"{self.path}: {self.kind}: {self.original.strip()}  =>  {self.mutated.strip()}"
        return key + (f"  [after {self.after}]" if self.after else "")

    def where(self):
        return self.key().replace(f"{self.path}: ", f"{self.path}:{self.line}: ", 1)


def masked(text):
    """The text with comments blanked and the insides of string and character literals
    replaced by \\x01, column for column, so that patterns see only code."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b, fill):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = fill

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j, " ")
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j, " ")
            i = j
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")) or (
            c in "uUL8" and re.match(r'(u8|u|U|L)R"', text[i:i + 4]) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_"))
        ):
            q = text.find('"', i)
            paren = text.find("(", q)
            delim = text[q + 1:paren]
            end = text.find(")" + delim + '"', paren)
            end = n if end < 0 else end
            blank(paren, end + 1 + len(delim), "\x01")
            i = end + 2 + len(delim)
        elif c in "\"'":
            # A ' between digits is a digit separator, not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() and re.match(r"[0-9a-fA-F]'[0-9a-fA-F]", text[i - 1:i + 2]) and not re.search(r"\b(u8|u|U|L)$", text[:i]):
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n), "\x01")
            i = j + 1
        else:
            i += 1
    return "".join(out)


COMPARISONS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
COMPARISON = re.compile(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)")
LOGIC = re.compile(r"(?<=\s)(&&|\|\|)(?=\s)")
NUMBER = re.compile(r"(?<![\w.'])(0[xX][0-9A-Fa-f]+|\d+)([uUlLzZ]*)(?![\w.'])")
BOOLEAN = re.compile(r"\b(true|false)\b")
CONDITION = re.compile(r"\b(if|while)\s*\(")
DECLARATION = re.compile(
    r"^(?:(?:const|constexpr|static|inline|thread_local|mutable|volatile)\s+)*"
    r"(?:unsigned\s+|signed\s+|long\s+)*[A-Za-z_][\w:]*(?:<.*>)?[\s*&]+[A-Za-z_]\w*\s*(?:[=({\[;]|$)"
)
CONDITION_DECLARATION = re.compile(
    r"^\s*(?:const\s+)?(?:auto|[A-Za-z_][\w:]*(?:<.*>)?)\s*[&*]*\s+(?:\[[^\]]*\]|[A-Za-z_]\w*)\s*=(?!=)"
)
STATEMENT_KEYWORDS = ("throw", "break", "continue", "goto", "delete")
NOT_STATEMENTS = ("return ", "case ", "default:", "using ", "typedef ", "namespace ", "template",
                  "friend ", "static_assert", "public:", "private:", "protected:", "#", "}")


def balanced(s):
    depth = 0
    for c in s:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return False
    return depth == 0


def closing_paren(s, open_at):
    depth = 0
    for k in range(open_at, len(s)):
        if s[k] == "(":
            depth += 1
        elif s[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


def bumped(literal, suffix):
    value = int(literal, 16 if literal[:2] in ("0x", "0X") else 10)
    out = []
    for v in ([1] if value == 0 else [0, 2] if value == 1 else [value + 1]):
        if literal[:2] in ("0x", "0X"):
            digits = f"{v:X}" if any(ch.isupper() for ch in literal[2:]) else f"{v:x}"
            out.append(literal[:2] + digits.rjust(len(literal) - 2, "0") + suffix)
        else:
            out.append(str(v) + suffix)
    return out


def is_statement(code, previous):
    t = code.strip()
    if not t.endswith(";") or t == ";" or not balanced(t):
        return False
    if t.startswith(NOT_STATEMENTS) or t == "return;":
        return t == "return;"
    if not previous.rstrip().endswith((";", "{", "}", ")", "else", ":")):
        return False
    first = re.match(r"[A-Za-z_]\w*", t)
    if first and first.group(0) in STATEMENT_KEYWORDS:
        return True
    return not DECLARATION.match(t)


def line_mutants(path, number, line, code, previous):
    """Every mutant of one line: code is the line masked."""
    found = []

    def add(kind, start, end, replacement):
        mutated = line[:start] + replacement + line[end:]
        if mutated != line:
            found.append(Mutant(path, number, kind, line, mutated))

    stripped = code.strip()
    if not stripped or stripped.startswith(("#", "static_assert")):
        return found
    for m in COMPARISON.finditer(code):
        add("comparison", m.start(), m.end(), COMPARISONS[m.group(1)])
    for m in LOGIC.finditer(code):
        add("logic", m.start(), m.end(), "||" if m.group(1) == "&&" else "&&")
    for m in NUMBER.finditer(code):
        for r in bumped(m.group(1), m.group(2)):
            add("constant", m.start(), m.end(), r)
    for m in BOOLEAN.finditer(code):
        add("constant", m.start(), m.end(), "false" if m.group(1) == "true" else "true")
    for m in CONDITION.finditer(code):
        if code[m.end():].startswith("constexpr"):
            continue
        close = closing_paren(code, m.end() - 1)
        if close < 0:
            continue
        inner = code[m.end():close]
        head = inner.rfind(";") + 1  # an init-statement stays as it is
        condition = inner[head:]
        if not condition.strip() or CONDITION_DECLARATION.match(condition):
            continue
        start = m.end() + head + (len(condition) - len(condition.lstrip()))
        add("negation", start, close, "!(" + line[start:close] + ")")
    if is_statement(code, previous):
        indent = line[: len(line) - len(line.lstrip())]
        found.append(Mutant(path, number, "statement", line, indent + "{}"))
    return found


def file_mutants(path):
    text = (ROOT / path).read_text(encoding="utf-8")
    lines = text.split("\n")
    codes = masked(text).split("\n")
    # A line the file holds more than once is told by the line before it and, where that too
    # repeats, by how many times the pair came before.
    before, previous, previous_line = [], "", ""
    for line, code in zip(lines, codes):
        before.append((previous, previous_line.strip()))
        if code.strip():
            previous, previous_line = code, line
    lines_seen = collections.Counter(line.strip() for line in lines)
    pairs_seen = collections.Counter((line.strip(), b[1]) for line, b in zip(lines, before))
    pairs_so_far = collections.Counter()
    found = []
    for k, (line, code) in enumerate(zip(lines, codes)):
        pair = (line.strip(), before[k][1])
        pairs_so_far[pair] += 1
        after = ""
        if lines_seen[line.strip()] > 1:
            after = before[k][1]
            if pairs_seen[pair] > 1:
                after += f"; time {pairs_so_far[pair]}"
        for m in line_mutants(path, k + 1, line, code, before[k][0]):
            found.append(dataclasses.replace(m, after=after) if after else m)
    return found


def known_equivalent():
    """The keys listed in the equivalent file."""
    keys = set()
    if EQUIVALENT.exists():
        for line in EQUIVALENT.read_text(encoding="utf-8").splitlines():
            if line.strip() and not line.startswith("#"):
                keys.add(line.strip())
    return keys


# ---- The copies and their builds ------------------------------------------------------------


def tracked_files():
    try:
        out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             cwd=ROOT, check=True, capture_output=True).stdout
        names = [n for n in out.decode("utf-8", "surrogateescape").split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = [str(p.relative_to(ROOT)) for p in ROOT.rglob("*")
                 if p.is_file() and not str(p.relative_to(ROOT)).startswith(("build", ".git/"))]
    return sorted(n for n in names if (ROOT / n).is_file() and not n.startswith("build"))


def sync_copy(source):
    """Makes source (a copy of the tree) hold what the checkout holds. Files whose content is
    already the same keep their times, so the build after it stays incremental."""
    wanted = set(tracked_files())
    for name in wanted:
        src, dst = ROOT / name, source / name
        data = src.read_bytes()
        if not dst.is_file() or dst.read_bytes() != data:
            dst.parent.mkdir(parents=True, exist_ok=True)
            dst.write_bytes(data)
        if os.access(src, os.X_OK) != os.access(dst, os.X_OK):
            shutil.copymode(src, dst)
    for p in sorted(source.rglob("*"), reverse=True):
        rel = str(p.relative_to(source))
        if p.is_file() and rel not in wanted:
            p.unlink()
        elif p.is_dir() and not any(p.iterdir()):
            p.rmdir()


class Worker:
    def __init__(self, number, jobs):
        self.folder = WORK / f"w{number}"
        self.source = self.folder / "src"
        self.build = self.folder / "build"
        self.jobs = jobs
        self.objects = {}  # source path -> object files built from it
        self.original_hashes = {}
        self.slow = {}  # suite -> the names of its slow tests
        self.seconds = {}  # suite -> how long the unchanged suite took
        self.active = None  # the process running now

    def run(self, args, timeout=None, cwd=None):
        """Runs args in a process group of its own, so that a suite that hangs goes with
        every child it started; stderr comes with stdout."""
        proc = subprocess.Popen(args, cwd=cwd or self.build, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace",
                                start_new_session=True)
        self.active = proc
        try:
            out, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.stop()
            proc.communicate()
            raise
        finally:
            self.active = None
        return subprocess.CompletedProcess(args, proc.returncode, out, "")

    def stop(self):
        proc = self.active
        if proc is not None and proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def write_source(self, target, text):
        """Writes a source of the copy with a time past every object built from it: the
        clock the file system stamps with is coarse, and ninja must see the change."""
        target.write_text(text, encoding="utf-8")
        objects = self.objects.get(str(target.relative_to(self.source)), [])
        newest = max((o.stat().st_mtime_ns for o in objects if o.exists()), default=0)
        t = max(time.time_ns(), newest + 1_000_000)
        os.utime(target, ns=(t, t))

    def prepare(self):
        self.source.mkdir(parents=True, exist_ok=True)
        sync_copy(self.source)
        # Configured each time, so that a changed option reaches an existing folder. No debug
        # information and little optimisation, quick to build again; the C++ library's own
        # bounds checks stand in for the sanitizers of scripts/test, so that a mutant reading
        # past a container falls here too.
        r = self.run(["cmake", "-S", str(self.source), "-B", str(self.build), "-G", "Ninja",
                      "-DCMAKE_BUILD_TYPE=Release",
                      "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -D_GLIBCXX_ASSERTIONS",
                      "-DBUILD_TESTING=ON", "-DTCODER_WITH_UI=OFF", "-DTCODER_WITH_BENCH=OFF",
                      "-DTCODER_MANPAGES=OFF"], cwd=ROOT)
        if r.returncode != 0:
            raise SystemExit(f"scripts/mutants: cannot configure {self.build}:\n{r.stdout}{r.stderr}")
        if not self.compile():
            raise SystemExit(f"scripts/mutants: the unchanged tree does not build in {self.build}")
        self.read_objects()
        for name in self.objects:
            self.original_hashes[name] = self.hashes(name)

    def compile(self):
        r = self.run(["ninja", "-j", str(self.jobs), *TARGETS])
        self.last_build_output = r.stdout + r.stderr
        return r.returncode == 0

    def read_objects(self):
        rule = re.compile(r"^build (\S+\.o): CXX_COMPILER\S* (\S+)")
        prefix = str(self.source) + "/"
        for line in (self.build / "build.ninja").read_text().splitlines():
            m = rule.match(line)
            if m and m.group(2).startswith(prefix):
                self.objects.setdefault(m.group(2)[len(prefix):], []).append(self.build / m.group(1))

    def hashes(self, name):
        return [hashlib.sha256(o.read_bytes()).hexdigest() if o.exists() else None
                for o in self.objects.get(name, [])]

    def suite_times(self):
        return {s: (self.build / p).stat().st_mtime_ns for s, p in SUITES.items()
                if (self.build / p).exists()}

    def run_suite(self, suite, test_filter, timeout):
        """None when every test passed, else what failed."""
        binary = self.build / SUITES[suite]
        args = [str(binary), "--gtest_fail_fast", "--gtest_brief=1"]
        if test_filter:
            args.append("--gtest_filter=" + test_filter)
        try:
            r = self.run(sandboxed(args), timeout=timeout, cwd=binary.parent)
        except subprocess.TimeoutExpired:
            return f"{suite}: still running after {timeout:.0f} s"
        if r.returncode == 0:
            return None
        failed = re.findall(r"^\[  FAILED  \] (\S+)", r.stdout, re.M)
        if failed:
            return f"{suite}: {failed[0]}"
        if r.returncode < 0:
            return f"{suite}: {signal.Signals(-r.returncode).name}"
        return f"{suite}: exit {r.returncode}"

    def baseline(self):
        """Runs every suite on the unchanged build, once, to learn which tests are slow."""
        for suite, path in SUITES.items():
            report = self.folder / f"{suite}.xml"
            start = time.monotonic()
            r = self.run(sandboxed([str(self.build / path), f"--gtest_output=xml:{report}"]),
                         cwd=(self.build / path).parent)
            self.seconds[suite] = time.monotonic() - start
            if r.returncode != 0:
                failed = re.findall(r"^\[  FAILED  \] (\S+)", r.stdout, re.M)
                raise SystemExit(f"scripts/mutants: the unchanged {suite} fails "
                                 f"({', '.join(sorted(set(failed))) or 'exit ' + str(r.returncode)}); "
                                 "a mutation run needs a passing suite")
            # GoogleTest writes a parameter's bytes as they are, not always UTF-8: read the
            # attributes with a pattern rather than an XML parser.
            slow = []
            xml = report.read_bytes().decode("latin-1")
            for element in re.findall(r"<testcase ([^>]*)>", xml):
                a = {k: html.unescape(v) for k, v in re.findall(r'(\w+)="([^"]*)"', element)}
                if float(a.get("time", "0")) >= SLOW_TEST_SECONDS:
                    slow.append(f"{a['classname']}.{a['name']}")
            self.slow[suite] = slow

    def try_mutant(self, mutant):
        """(status, detail): status is killed, survived, same code or not built."""
        target = self.source / mutant.path
        original = target.read_text(encoding="utf-8")
        lines = original.split("\n")
        if len(lines) < mutant.line or lines[mutant.line - 1] != mutant.original:
            return "not built", "the line changed in the checkout during the run"
        lines[mutant.line - 1] = mutant.mutated
        before = self.suite_times()
        try:
            self.write_source(target, "\n".join(lines))
            if not self.compile():
                return "not built", ""
            if self.objects.get(mutant.path) and \
                    self.hashes(mutant.path) == self.original_hashes.get(mutant.path):
                return "same code", ""
            after = self.suite_times()
            relinked = [s for s in SUITES if after.get(s) != before.get(s)]
            for quick in (True, False):
                for suite in relinked:
                    slow = self.slow.get(suite, [])
                    if not quick and not slow:
                        continue
                    test_filter = ("-" + ":".join(slow) if slow else "") if quick else ":".join(slow)
                    timeout = 3 * self.seconds.get(suite, 60) + 20
                    failed = self.run_suite(suite, test_filter, timeout)
                    if failed:
                        return "killed", failed
            return "survived", ""
        finally:
            self.write_source(target, original)


# ---- The run --------------------------------------------------------------------------------


def source_files():
    """The .cpp files of engine/, files/ and cli/ that this system builds."""
    build = WORK / "w1" / "build" / "build.ninja"
    built = None
    if build.exists():
        prefix = str(WORK / "w1" / "src") + "/"
        built = set(re.findall(r"^build \S+\.o: CXX_COMPILER\S* " + re.escape(prefix) + r"(\S+)",
                               build.read_text(), re.M))
    found = []
    for folder in FOLDERS:
        for p in sorted((ROOT / folder).rglob("*.cpp")):
            rel = str(p.relative_to(ROOT))
            if built is None or rel in built:
                found.append(rel)
    return found


def choose(args):
    files, lines_wanted = [], {}
    for item in args.files:
        m = re.fullmatch(r"(.+?):(\d+)(?:-(\d+))?", item)
        path = m.group(1) if m else item
        path = os.path.relpath(os.path.abspath(path), ROOT)
        if not (ROOT / path).is_file():
            raise SystemExit(f"scripts/mutants: no file {item}")
        if path not in files:
            files.append(path)
        if m:
            lo, hi = int(m.group(2)), int(m.group(3) or m.group(2))
            lines_wanted.setdefault(path, set()).update(range(lo, hi + 1))
    if not files:
        files = source_files()
    mutants = []
    for f in files:
        mutants += [m for m in file_mutants(f) if f not in lines_wanted or m.line in lines_wanted[f]]
    if args.sample and args.sample < len(mutants):
        mutants = sorted(random.Random(args.seed).sample(mutants, args.sample),
                         key=lambda m: (m.path, m.line))
    return mutants


def summary(results, equivalent):
    by_file = {}
    for m, (status, _) in results:
        counts = by_file.setdefault(m.path, dict.fromkeys(
            ("mutants", "not built", "same code", "killed", "equivalent", "survived"), 0))
        counts["mutants"] += 1
        if status == "survived" and m.key() in equivalent:
            status = "equivalent"
        counts[status] += 1
    header = f"{'file':32} {'mutants':>7} {'not built':>9} {'same code':>9} {'killed':>6} {'equivalent':>10} {'survived':>8} {'killed of the rest':>18}"
    print(header)
    total = dict.fromkeys(("mutants", "not built", "same code", "killed", "equivalent", "survived"), 0)
    for path in sorted(by_file):
        c = by_file[path]
        for k in total:
            total[k] += c[k]
        print(row(path, c))
    if len(by_file) > 1:
        print(row("all", total))


def row(name, c):
    rest = c["killed"] + c["survived"]
    share = f"{100 * c['killed'] / rest:.0f} %" if rest else "-"
    return (f"{name:32} {c['mutants']:>7} {c['not built']:>9} {c['same code']:>9} {c['killed']:>6} "
            f"{c['equivalent']:>10} {c['survived']:>8} {share:>18}")


def main():
    p = argparse.ArgumentParser(prog="scripts/mutants", description=__doc__.split("\n\n")[0])
    p.add_argument("files", nargs="*", metavar="FILE[:LINE[-LINE]]",
                   help="the source files to mutate (default: every built .cpp of engine/, "
                        "files/ and cli/), optionally only some of their lines")
    p.add_argument("--sample", type=int, metavar="N", help="N of the mutants, drawn at random")
    p.add_argument("--seed", type=int, default=1, help="for --sample (default 1)")
    p.add_argument("--jobs", type=int, default=min(6, len(os.sched_getaffinity(0))),
                   help="mutants built and run at once (default: 6 or fewer CPUs)")
    p.add_argument("--list", action="store_true", help="list the mutants, build nothing")
    args = p.parse_args()

    # Signals ignored here (nohup, a background job of a script) would be ignored in the
    # suites too, whose tests kill the tool with them. A handled signal is the default again
    # in a child, and here it still changes nothing.
    for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM):
        if signal.getsignal(sig) == signal.SIG_IGN:
            signal.signal(sig, signal.default_int_handler if sig == signal.SIGINT else
                          lambda *_: None)

    equivalent = known_equivalent()
    if args.list:
        for m in choose(args):
            print(m.where() + ("   (listed as equivalent)" if m.key() in equivalent else ""))
        return 0

    WORK.mkdir(exist_ok=True)
    held = open(WORK / "lock", "w")
    try:
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        raise SystemExit(f"scripts/mutants: another run is using {WORK.relative_to(ROOT)}/")
    jobs = max(1, args.jobs)
    workers = [Worker(k + 1, 1) for k in range(jobs)]
    print(f"scripts/mutants: preparing {jobs} copies of the tree in {WORK.relative_to(ROOT)}/",
          flush=True)
    # The first copy builds with every job, so that source_files() can ask its build; the
    # others after it, at once.
    workers[0].jobs = jobs
    workers[0].prepare()
    workers[0].jobs = 1
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(lambda w: w.prepare(), workers[1:]))
    mutants = choose(args)
    # Every copy builds the same tree: one run of the unchanged suites tells them all.
    workers[0].baseline()
    for w in workers[1:]:
        w.slow, w.seconds = workers[0].slow, workers[0].seconds
    print(f"scripts/mutants: {len(mutants)} mutants, {jobs} at a time; the unchanged suites take "
          + ", ".join(f"{s} {t:.1f} s" for s, t in workers[0].seconds.items()), flush=True)

    queue = list(mutants)
    lock = threading.Lock()  # the queue, the results and the log
    results = []
    stop = threading.Event()
    # Each outcome as it comes, so that an interrupted run keeps what it found; sorted at the end.
    log_path = WORK / "results.txt"
    log = log_path.open("w", encoding="utf-8", buffering=1)

    def record(m, outcome):
        results.append((m, outcome))
        log.write(f"{outcome[0]}\t{m.where()}\t{outcome[1]}\n")

    def work(worker):
        while not stop.is_set():
            with lock:
                if not queue:
                    return
                m = queue.pop(0)
            outcome = worker.try_mutant(m)
            with lock:
                if stop.is_set():
                    return  # its suite was stopped, not failed
                record(m, outcome)
                done = len(results)
                if outcome[0] == "survived" and m.key() not in equivalent:
                    print(f"survived: {m.where()}", flush=True)
                elif done % 50 == 0:
                    print(f"scripts/mutants: {done} of {len(mutants)} done", flush=True)

    threads = [threading.Thread(target=work, args=(w,), daemon=True) for w in workers]
    for t in threads:
        t.start()
    interrupted = False
    try:
        for t in threads:
            while t.is_alive():
                t.join(0.5)
    except KeyboardInterrupt:
        interrupted = True
        with lock:
            stop.set()
        for w in workers:
            w.stop()
        for t in threads:
            t.join()
        print(f"scripts/mutants: interrupted after {len(results)} of {len(mutants)} mutants; "
              "the copies are brought back at the next run", file=sys.stderr)

    log.close()
    results.sort(key=lambda r: (r[0].path, r[0].line))
    with log_path.open("w", encoding="utf-8") as f:
        for m, (status, detail) in results:
            f.write(f"{status}\t{m.where()}\t{detail}\n")
    survivors = [m for m, (s, _) in results if s == "survived" and m.key() not in equivalent]
    print()
    if survivors:
        print(f"{len(survivors)} surviving mutants:")
        for m in survivors:
            print("  " + m.where())
        print()
    summary(results, equivalent)
    print(f"\nEvery mutant with its outcome: {log_path.relative_to(ROOT)}")
    if interrupted:
        return 130
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
