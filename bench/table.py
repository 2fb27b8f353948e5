"""Turns the benchmark's raw results into its one table."""
import re
import statistics
import sys
from collections import defaultdict

results_path, log_path, tls_log_path, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

# side -> run -> key -> value
data = defaultdict(lambda: defaultdict(dict))
paint = []
connections = []
for line in open(results_path, encoding="utf-8"):
    parts = line.split()
    if parts[0] == "connections":
        connections.append((parts[1] == "PASS", " ".join(parts[2:])))
        continue
    if parts[0] == "paint":
        paint.append((line.split("\t")[0][6:].strip(), float(parts[-1])))
        continue
    side, run, pair = parts[0], parts[1], " ".join(parts[2:])
    key, _, value = pair.partition("=")
    try:
        data[side][run][key] = float(value)
    except ValueError:
        data[side][run][key] = value


def values(side, key, derive=None):
    out = []
    for run in data[side].values():
        try:
            v = derive(run) if derive else run[key]
        except (KeyError, ValueError, TypeError):
            continue
        if v is not None and v >= 0:
            out.append(v)
    return out


def load_event(run):
    return float(run["beacon_text"]) - run["start_epoch_ms"]


def label_meteogram(run):
    """The label window's pixels plus curl's page and picture plus one cold decode."""
    return run["first_pixels_ms"] + run["page_ms"] + run["picture_ms"] + run["decode_cold_ms"]


def mib(kib):
    return kib / 1024


# Requests and bytes, from a fake service's log: the start of each run, then its F5.
def requests(path):
    starts, f5s = [], []
    section, counts, sent = None, defaultdict(int), 0

    def close():
        if section in ("start", "f5"):
            (starts if section == "start" else f5s).append((dict(counts), sent))

    for line in open(path, encoding="utf-8", errors="replace"):
        if line.startswith("MARK "):
            close()
            counts, sent = defaultdict(int), 0
            section = ("start" if line.startswith("MARK run") else
                       None if line.startswith("MARK f5 done") else "f5")
        elif line.startswith("GET ") and section:
            url = line.split()[1]
            kind = "picture" if "mgram_pict" in url else "page" if "meteorogram_map" in url \
                else "config" if url.endswith(".json") else "other"
            counts[kind] += 1
        elif line.startswith("SENT ") and section:
            if not line.split()[2].endswith(".json"):
                sent += int(line.split()[1])
    close()
    return starts, f5s


def fmt(v, digits):
    return "" if v is None else f"{v:.{digits}f}"


def median(v):
    return statistics.median(v) if v else None


rows = []


def row(label, ours, floor=None, label_floor=None, browser=None, digits=1):
    """ours: every run's value; the others: their medians are shown."""
    o, f, lf, b = median(ours), median(floor), median(label_floor), median(browser)
    rows.append([
        label,
        fmt(min(ours), digits) if ours else "",
        fmt(o, digits),
        fmt(max(ours), digits) if ours else "",
        fmt(f, digits),
        f"{o / f:.2f}" if o is not None and f else "",
        f"{o - f:+.{digits}f}" if o is not None and f is not None else "",
        fmt(lf, digits),
        fmt(b, digits),
        f"{o / b:.2f}" if o is not None and b else "",
    ])


label_decoded = median(values("label", "decoded_kib")) or 0
for transport in ("tls", "http"):
    ours, floor = f"ours-{transport}", f"floor-{transport}"
    http = transport == "http"
    # The label and the browser speak plain HTTP: they stand beside the HTTP rows only.
    def beside(side, key, derive=None, scale=lambda v: v):
        return [scale(v) for v in values(side, key, derive)] if http else None

    suffix = f" ({transport.upper()})"
    row("start to first window pixels, ms" + suffix, values(ours, "first_pixels_ms"),
        values(floor, "first_pixels_ms"), beside("label", "first_pixels_ms"),
        beside("browser", "first_pixels_ms"))
    row("start to meteogram pixels, ms" + suffix, values(ours, "meteogram_ms"),
        values(floor, "meteogram_ms"), beside("label", None, label_meteogram),
        beside("browser", "meteogram_ms"))
    row("CPU time to meteogram pixels, ms" + suffix, values(ours, "cpu_ms"),
        values(floor, "cpu_ms"), beside("label", None, lambda r: r["cpu_ms"] + r["decode_cold_ms"]),
        beside("browser", "cpu_ms"))
    for name, key in (("PSS", "pss_kib"), ("RSS", "rss_kib"), ("anonymous memory", "anon_kib")):
        row(f"{name} with meteogram shown, MiB" + suffix, [mib(v) for v in values(ours, key)],
            [mib(v) for v in values(floor, key)],
            beside("label", key, scale=lambda v: mib(v + label_decoded)),
            beside("browser", key, scale=mib))
    # The label's figure is the watcher's own delay: F5 changes its text at once.
    row("F5 to new meteogram pixels, ms" + suffix, values(ours, "f5_ms"),
        label_floor=beside("label", "f5_ms"))
    row("CPU time of the F5 retrieval, ms" + suffix, values(ours, "f5_cpu_ms"))
    row("idle CPU over 10 s, ms" + suffix, values(ours, "idle_cpu_ms"),
        values(floor, "idle_cpu_ms"), beside("label", "idle_cpu_ms"),
        beside("browser", "idle_cpu_ms"), digits=2)
    row("idle context switches over 10 s" + suffix, values(ours, "idle_switches"),
        values(floor, "idle_switches"), beside("label", "idle_switches"),
        beside("browser", "idle_switches"), digits=0)

row("start to load event (browser window), ms", [], browser=values("browser", None, load_event))
row("start to load event (headless browser), ms", [],
    browser=values("headless", None, load_event))
row("PSS, headless browser, MiB", [], browser=[mib(v) for v in values("headless", "pss_kib")])
row("decode the picture once (cold), ms", [], label_floor=values("label", "decode_cold_ms"),
    digits=2)
row("loopback page + picture (curl), ms", [],
    label_floor=values("label", None, lambda r: r["page_ms"] + r["picture_ms"]), digits=2)
# The same frame again, a frame of a drag, a frame of a zoom.
kinds = {"paint": "paint", "panFrame": "pan frame", "zoomFrame": "zoom frame"}
for name, ms in paint:
    kind, _, case = name.partition(", ")
    row(f"{kinds.get(kind, kind)} {case}, ms", [ms], digits=2)

headers = ["figure", "ours min", "median", "max", "floor", "ours/floor", "ours-floor", "label",
           "browser", "ours/browser"]
widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
print()
print(f"{runs} interleaved cold starts per side; floor, label and browser columns are medians.")
print("  ".join(h.ljust(widths[0]) if i == 0 else h.rjust(widths[i])
                for i, h in enumerate(headers)))
for r in rows:
    print("  ".join(c.ljust(widths[0]) if i == 0 else c.rjust(widths[i])
                    for i, c in enumerate(r)))


def summary(sections):
    kinds = sorted({k for counts, _ in sections for k in counts})
    return ", ".join(f"{k} {statistics.median([c.get(k, 0) for c, _ in sections]):g}"
                     for k in kinds)


print()
for name, path in (("HTTP", log_path), ("TLS", tls_log_path)):
    starts, f5s = requests(path)
    if starts:
        print(f"{name}: requests at start (median of runs): {summary(starts)}; bytes of pages "
              f"and pictures {statistics.median([b for _, b in starts]):.0f}")
    if f5s:
        print(f"{name}: requests per F5 retrieval (median): {summary(f5s)}; "
              f"bytes {statistics.median([b for _, b in f5s]):.0f}")
for passed, case in connections:
    verdict = "yes" if passed else "NO"
    print(f"page and picture of every retrieval over one kept-alive connection ({case}): "
          f"{verdict}")
