"""The browser page's figures (run by bench/web.sh): site size, load time and CPU share.

Usage: web_bench.py SITE_DIR [SECONDS [ROUNDS [OTHER_SITE]]]

- size: each file of the site and the whole site, plain and gzip -9 compressed;
- load: milliseconds from navigation start until the title screen is first on the canvas, for
  the first page a freshly started headless Chromium loads, and for further loads of the page
  in a running browser with its cache off (median, min and max of 8);
- headless: a headless page whose run has no end (?headless&keys=0:x), over 10 s: the longest
  stretch the run held the page's thread between two turns of the browser, and how long a
  script sent to the page took to be answered (median and largest of 50);
- CPU: a real-time page drawing at the default speed (its key script starts the drawing),
  measured from /proc/PID/stat over SECONDS (default 30) after 3 s of warm-up: the renderer
  process that runs the page, and all of Chromium's processes together; once muted and once
  with its sound on (the browser allowed to start sound without a key). For scale, the same
  for two reference pages: a blank canvas of the same size, and one that only puts a new
  320 x 200 picture on it at every animation frame (what any page showing such a picture
  pays the browser, whatever draws it). ROUNDS (default 1) repeats every CPU figure, page after
  page, and prints each page's figures of all rounds; OTHER_SITE, another build's site (an
  older one), is measured drawing in each round beside this one, so that both see the same
  minutes of a shared machine's load.
"""

import functools
import gzip
import http.server
import os
import statistics
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SITE = sys.argv[1]
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
ROUNDS = int(sys.argv[3]) if len(sys.argv) > 3 else 1
OTHER_SITE = sys.argv[4] if len(sys.argv) > 4 else None
TICKS = os.sysconf("SC_CLK_TCK")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


server = serve(SITE)
base = "http://127.0.0.1:%d/index.html" % server.server_address[1]
other_server = serve(OTHER_SITE) if OTHER_SITE else None
other_base = "http://127.0.0.1:%d/index.html" % other_server.server_address[1] if other_server else None

REFERENCE_STYLE = ("<style>html,body{margin:0;height:100%;background:#000}body{display:flex;align-items:center;"
                   "justify-content:center}canvas{width:min(100vw,calc(100vh*4/3));height:min(100vh,calc(100vw*3/4));"
                   "image-rendering:pixelated}</style>")
REFERENCES = {
    "blank.html": "<!doctype html><title>blank</title>%s<canvas width=320 height=200></canvas>" % REFERENCE_STYLE,
    "frames.html": ("<!doctype html><title>frames</title>%s<canvas id=c width=320 height=200></canvas><script>"
                    "var c=document.getElementById('c').getContext('2d',{alpha:false}),i=c.createImageData(320,200),n=0;"
                    "function f(){n++;for(var k=0;k<i.data.length;k+=4){i.data[k]=(k>>2)+n;i.data[k+3]=255}"
                    "c.putImageData(i,0,0);requestAnimationFrame(f)}requestAnimationFrame(f)</script>") % REFERENCE_STYLE,
}
references = tempfile.mkdtemp()
for name, text in REFERENCES.items():
    with open(os.path.join(references, name), "w") as f:
        f.write(text)
reference_server = serve(references)
reference_base = "http://127.0.0.1:%d/" % reference_server.server_address[1]


def start_browser(autoplay=False):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1024,768"] + (["--autoplay-policy=no-user-gesture-required"] if autoplay else []):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def shown_at(browser, url):
    browser.get(url)
    end = time.monotonic() + 20
    while time.monotonic() < end:
        value = browser.execute_script("return typeof BoxelPage === 'undefined' ? null : BoxelPage.pictureShownAt")
        if value is not None:
            return value
        time.sleep(0.01)
    return float("nan")


def descendants(root):
    """Process ids under root (itself included), from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return 0


def command_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def cpu_share(autoplay, url):
    browser = start_browser(autoplay)
    try:
        browser.get(url)
        time.sleep(3)
        processes = [pid for pid in descendants(browser.service.process.pid) if pid != browser.service.process.pid]
        renderers = [pid for pid in processes if "--type=renderer" in command_of(pid)]
        before = {pid: cpu_ticks(pid) for pid in processes}
        start = time.monotonic()
        time.sleep(SECONDS)
        elapsed = time.monotonic() - start
        used = {pid: cpu_ticks(pid) - before[pid] for pid in processes}
        renderer = max((used[pid] for pid in renderers), default=0)  # the one running the page
        sound = browser.execute_script("return typeof BoxelPage === 'undefined' ? null : BoxelPage.soundCallbacks")
        title = browser.title
        return (100.0 * renderer / TICKS / elapsed, 100.0 * sum(used.values()) / TICKS / elapsed, sound, title)
    finally:
        browser.quit()


total, total_gz = 0, 0
print("site (%s):" % SITE)
for name in sorted(os.listdir(SITE)):
    with open(os.path.join(SITE, name), "rb") as f:
        data = f.read()
    packed = len(gzip.compress(data, 9))
    total, total_gz = total + len(data), total_gz + packed
    print("  %-12s %7d bytes, %6d gzip -9" % (name, len(data), packed))
print("  %-12s %7d bytes, %6d gzip -9 (%.1f KiB)" % ("whole site", total, total_gz, total_gz / 1024))

browser = start_browser()
first = shown_at(browser, base)
browser.execute_cdp_cmd("Network.enable", {})
browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
again = [shown_at(browser, base) for _ in range(8)]
browser.quit()
print("title on the canvas, ms from navigation start: first page of a fresh browser %.0f; "
      "reloads without cache median %.0f (min %.0f, max %.0f)" %
      (first, statistics.median(again), min(again), max(again)))

browser = start_browser()
browser.get(base + "?headless&keys=0:x")
time.sleep(1)
answers = []
for _ in range(50):
    start = time.monotonic()
    browser.execute_script("return BoxelPage.headlessSeconds")
    answers.append(1000 * (time.monotonic() - start))
    time.sleep(0.2)
stretch, reached = browser.execute_script("return [BoxelPage.longestStretch, BoxelPage.headlessSeconds]")
browser.quit()
print("headless page without an end, over 11 s: longest stretch without a turn for the browser %.1f ms; "
      "a script answered in median %.1f ms, at most %.1f ms; Boxel time reached %.0f s" %
      (stretch, statistics.median(answers), max(answers), reached))

pages = [("Boxel drawing, muted", False, base + "?mute&keys=0:x"),
         ("Boxel drawing, with sound", True, base + "?keys=0:x")]
if other_base:
    pages += [("the other build drawing, muted", False, other_base + "?mute&keys=0:x"),
              ("the other build drawing, with sound", True, other_base + "?keys=0:x")]
pages += [("Boxel's title screen (waiting for a key)", False, base + "?mute"),
          ("reference: a blank canvas", False, reference_base + "blank.html"),
          ("reference: a new picture every animation frame", False, reference_base + "frames.html")]
renderers = {label: [] for label, _, _ in pages}
for round_number in range(ROUNDS):
    for label, autoplay, url in pages:
        renderer, everything, sound, title = cpu_share(autoplay, url)
        renderers[label].append(renderer)
        print("CPU over %.0f s, %s: renderer %.2f %% of a core, all of Chromium %.2f %% (audio callbacks %s, title %r; "
              "load %s)" % (SECONDS, label, renderer, everything, sound, title, open("/proc/loadavg").read().split()[0]),
              flush=True)
if ROUNDS > 1:
    print("renderer, %% of a core over %d rounds (mean; each round):" % ROUNDS)
    for label, values in renderers.items():
        print("  %-48s %6.2f; %s" % (label, statistics.mean(values), ", ".join("%.2f" % v for v in values)))

server.shutdown()
reference_server.shutdown()
if other_server:
    other_server.shutdown()
