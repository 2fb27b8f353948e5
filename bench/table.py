"""Turns the benchmark's raw results into its one table."""
import re
import statistics
import sys
from collections import defaultdict

results_path, log_path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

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


def floor_meteogram(run):
    return run["first_pixels_ms"] + run["page_ms"] + run["picture_ms"] + run["decode_cold_ms"]


def mib(kib):
    return kib / 1024


# Requests and bytes, from the fake service's log: the start of each run, then its F5.
start_counts, f5_counts, f5_bytes, start_bytes = [], [], [], []
section = None
counts = defaultdict(int)
sent = 0


def close_section():
    global counts, sent
    if section == "start":
        start_counts.append(dict(counts))
        start_bytes.append(sent)
    elif section == "f5":
        f5_counts.append(dict(counts))
        f5_bytes.append(sent)
    counts = defaultdict(int)
    sent = 0


for line in open(log_path, encoding="utf-8", errors="replace"):
    if line.startswith("MARK run"):
        close_section()
        section = "start"
    elif line.startswith("MARK f5 done"):
        close_section()
        section = None
    elif line.startswith("MARK f5"):
        close_section()
        section = "f5"
    elif line.startswith("GET ") and section:
        url = line.split()[1]
        kind = "picture" if "mgram_pict" in url else "page" if "meteorogram_map" in url \
            else "config" if url.endswith(".json") else "other"
        counts[kind] += 1
    elif line.startswith("SENT ") and section:
        url = line.split()[2]
        if not url.endswith(".json"):
            sent += int(line.split()[1])
close_section()


def fmt(v, digits):
    return "" if v is None else f"{v:.{digits}f}"


rows = []


def row(label, ours, browser=None, floor=None, digits=1):
    ours_med = statistics.median(ours) if ours else None
    b = statistics.median(browser) if browser else None
    f = statistics.median(floor) if floor else None
    rows.append([
        label,
        fmt(min(ours), digits) if ours else "",
        fmt(ours_med, digits),
        fmt(max(ours), digits) if ours else "",
        fmt(b, digits),
        fmt(f, digits),
        f"{ours_med / f:.2f}" if ours_med is not None and f else "",
        f"{ours_med / b:.2f}" if ours_med is not None and b else "",
    ])


floor_decoded = statistics.median(values("floor", "decoded_kib") or [0])
row("start to first window pixels, ms", values("ours", "first_pixels_ms"),
    values("browser", "first_pixels_ms"), values("floor", "first_pixels_ms"))
row("start to meteogram pixels, ms", values("ours", "meteogram_ms"),
    values("browser", "meteogram_ms"), values("floor", None, floor_meteogram))
row("start to load event (browser window), ms", [], values("browser", None, load_event))
row("start to load event (headless browser), ms", [], values("headless", None, load_event))
row("CPU time to meteogram pixels, ms", values("ours", "cpu_ms"), values("browser", "cpu_ms"),
    values("floor", None, lambda r: r["cpu_ms"] + r["decode_cold_ms"]))
row("PSS with meteogram shown, MiB", [mib(v) for v in values("ours", "pss_kib")],
    [mib(v) for v in values("browser", "pss_kib")],
    [mib(v + floor_decoded) for v in values("floor", "pss_kib")])
row("PSS, headless browser, MiB", [], [mib(v) for v in values("headless", "pss_kib")])
row("RSS with meteogram shown, MiB", [mib(v) for v in values("ours", "rss_kib")],
    [mib(v) for v in values("browser", "rss_kib")],
    [mib(v + floor_decoded) for v in values("floor", "rss_kib")])
row("anonymous memory, MiB", [mib(v) for v in values("ours", "anon_kib")],
    [mib(v) for v in values("browser", "anon_kib")],
    [mib(v + floor_decoded) for v in values("floor", "anon_kib")])
row("F5 to new meteogram pixels, ms", values("ours", "f5_ms"))
row("CPU time of the F5 retrieval, ms", values("ours", "f5_cpu_ms"))
row("idle CPU over 10 s, ms", values("ours", "idle_cpu_ms"), values("browser", "idle_cpu_ms"),
    values("floor", "idle_cpu_ms"), digits=2)
row("idle context switches over 10 s", values("ours", "idle_switches"),
    values("browser", "idle_switches"), values("floor", "idle_switches"), digits=0)
row("decode the picture once (cold), ms", [], None, values("floor", "decode_cold_ms"), digits=2)
row("loopback page + picture (curl), ms", [], None,
    values("floor", None, lambda r: r["page_ms"] + r["picture_ms"]), digits=2)
# The same frame again, a frame of a drag, a frame of a zoom.
kinds = {"paint": "paint", "panFrame": "pan frame", "zoomFrame": "zoom frame"}
for name, ms in paint:
    kind, _, case = name.partition(", ")
    row(f"{kinds.get(kind, kind)} {case}, ms", [ms], digits=2)

headers = ["figure", "ours min", "median", "max", "browser", "floor", "ours/floor",
           "ours/browser"]
widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
print()
print(f"{runs} interleaved cold starts per side; browser and floor columns are medians.")
print("  ".join(h.ljust(widths[0]) if i == 0 else h.rjust(widths[i])
                for i, h in enumerate(headers)))
for r in rows:
    print("  ".join(c.ljust(widths[0]) if i == 0 else c.rjust(widths[i])
                    for i, c in enumerate(r)))


def summary(sections):
    kinds = sorted({k for s in sections for k in s})
    return ", ".join(f"{k} {statistics.median([s.get(k, 0) for s in sections]):g}"
                     for k in kinds)


print()
if start_counts:
    print(f"requests at start (median of runs): {summary(start_counts)}; "
          f"bytes of pages and pictures {statistics.median(start_bytes):.0f}")
if f5_counts:
    print(f"requests per F5 retrieval (median): {summary(f5_counts)}; "
          f"bytes {statistics.median(f5_bytes):.0f}")
for passed, case in connections:
    verdict = "yes" if passed else "NO"
    print(f"page and picture of every retrieval over one kept-alive connection ({case}): "
          f"{verdict}")
