"""The browser page, driven in headless Chromium through selenium (run by web_browser.sh).

Usage: web_browser.py SITE_DIR BOXEL WORK_DIR

Serves SITE_DIR on 127.0.0.1 (python's http.server, on a free port) and checks:
- a real-time page shows the title screen, a typed key starts the drawing, the canvas
  changes and the sound starts (not before: the browser's rule), a typed S plays its tone
  through Web Audio, Escape ends the run;
- a real-time run driven by its key script (the browser let start sound at once) ends on
  exactly the screen of the headless run, with the fps overlay shown on the canvas but not in
  the screenshot, the canvas holding the screenshot's colours at the end, and its tones played
  sample for sample as the headless run's WAV recording holds them;
- headless pages for several parameter sets (times of day, key scripts with every command,
  the /p tail, another frame rate) offer the same PNG bytes as BOXEL --headless --screenshot;
- bad parameters end with "boxel: error: " and the command line's own message.
Prints one line per check and "N passed, N failed" at the end; exits 1 on any failure.
"""

import base64
import functools
import http.server
import os
import subprocess
import sys
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SITE, BOXEL, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
passed = 0
failed = 0


def check(ok, what, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print("ok: " + what)
    else:
        failed += 1
        print("FAIL: " + what + (": " + detail if detail else ""))
    return ok


def wait_for(condition, seconds):
    """Polls condition() until it is true or the time is up; returns its last value."""
    end = time.monotonic() + seconds
    value = condition()
    while not value and time.monotonic() < end:
        time.sleep(0.05)
        value = condition()
    return value


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=SITE))
threading.Thread(target=server.serve_forever, daemon=True).start()
base = "http://127.0.0.1:%d/index.html" % server.server_address[1]


def start_browser(name, autoplay):
    """Headless Chromium; autoplay: let pages start sound without a key first."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    arguments = ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=800,600",
                 "--user-data-dir=" + os.path.join(WORK, name)]
    if autoplay:
        arguments.append("--autoplay-policy=no-user-gesture-required")
    for argument in arguments:
        options.add_argument(argument)
    service = Service("/usr/bin/chromedriver", log_output=os.path.join(WORK, name + ".log"))
    return webdriver.Chrome(service=service, options=options)


# A digest of what the canvas shows, and how many of its pixels are not black.
CANVAS = """
var data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
var hash = 2166136261, lit = 0;
for (var i = 0; i < data.length; i += 4) {
  if (data[i] | data[i + 1] | data[i + 2]) lit++;
  hash = Math.imul(hash ^ data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16), 16777619) >>> 0;
}
return [hash, lit];
"""


def canvas():
    return browser.execute_script(CANVAS)


def page_value(expression):
    return browser.execute_script("return typeof BoxelPage === 'undefined' ? null : " + expression)


def type_key(key):
    browser.find_element(By.TAG_NAME, "body").send_keys(key)


def ended():
    return browser.title.startswith("boxel:")


def screenshot_bytes():
    href = browser.execute_script(
        "var a = document.getElementById('screenshot'); return a.hidden ? null : a.getAttribute('href');")
    if not href or not href.startswith("data:image/png;base64,"):
        return None
    return base64.b64decode(href.split(",", 1)[1])


def native_screenshot(name, arguments):
    path = os.path.join(WORK, name + ".png")
    result = subprocess.run([BOXEL, "--headless", "--screenshot", path, *arguments], capture_output=True, text=True)
    if result.returncode != 0:
        return None, result.stderr.strip()
    with open(path, "rb") as f:
        return f.read(), ""


def page_url(parameters):
    """The address for (name, value) pairs; a value of None is a bare switch."""
    from urllib.parse import quote
    parts = [name if value is None else name + "=" + quote(value, safe="") for name, value in parameters]
    return base + ("?" + "&".join(parts) if parts else "")


def command_line(parameters):
    arguments, tail = [], []
    for name, value in parameters:
        if name == "tail":
            tail.append(value)
        elif value is None:
            arguments.append("--" + name)
        else:
            arguments += ["--" + name, value]
    return arguments + (["--"] + tail if tail else [])


def png_colours(data):
    """The 320 x 200 colours (r, g, b) of an indexed PNG, row by row."""
    at, palette, packed = 8, [], b""
    while at < len(data):
        size = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + size]
        if kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            packed += body
        at += 12 + size
    raw, rows, previous = zlib.decompress(packed), [], bytearray(320)
    for y in range(200):
        kind, row = raw[y * 321], bytearray(raw[y * 321 + 1:(y + 1) * 321])
        for x in range(320):  # the filters of a 1-byte-per-pixel image
            left, up, corner = (row[x - 1] if x else 0), previous[x], (previous[x - 1] if x else 0)
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                nearest = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                row[x] = (row[x] + nearest) & 255
        rows.append(row)
        previous = row
    return [palette[index] for row in rows for index in row]


def canvas_colours():
    data = browser.execute_script(
        "return Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data);")
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 4)]


def wav_samples(path):
    """The 16-bit samples of a WAVE file's data chunk."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    while at + 8 <= len(data):
        size = int.from_bytes(data[at + 4:at + 8], "little")
        if data[at:at + 4] == b"data":
            chunk = data[at + 8:at + 8 + size]
            return [int.from_bytes(chunk[i:i + 2], "little", signed=True) for i in range(0, len(chunk) - 1, 2)]
        at += 8 + size + (size & 1)
    return []


def sign_changes(samples):
    signs = [sample > 0 for sample in samples if sample != 0]
    return sum(1 for a, b in zip(signs, signs[1:]) if a != b)


def tones_in(samples, gap=480):
    """The stretches of sound, split where at least `gap` samples (10 ms) are silent."""
    tones, current, quiet = [], [], 0
    for sample in samples:
        if sample == 0:
            quiet += 1
            if current and quiet >= gap:
                tones.append(current[:len(current) - quiet + 1])
                current = []
        else:
            quiet = 0
        if current or sample != 0:
            current.append(sample)
    if current:
        tones.append(current[:len(current) - quiet] if quiet else current)
    return tones


browser = start_browser("typed", autoplay=False)
try:
    # --- A real-time page: title, a key starts the drawing and the sound, S sounds, Escape ends -
    browser.get(base)
    check(wait_for(lambda: page_value("BoxelPage.pictureShownAt") is not None, 15), "the title screen is shown")
    check(browser.title == "boxel", "the title reads 'boxel' while running", browser.title)
    title_canvas = canvas()
    check(title_canvas[1] > 500, "the canvas is not blank", "%d lit pixels" % title_canvas[1])
    time.sleep(0.5)
    check(canvas() == title_canvas, "the title stands until a key")
    check(page_value("BoxelPage.soundCallbacks") == 0, "no sound before the first key (the browser's rule)")
    type_key("x")
    check(wait_for(lambda: canvas() != title_canvas, 10), "a key starts the drawing: the canvas changes")
    moving = canvas()
    check(wait_for(lambda: canvas() != moving, 5), "the drawing goes on")
    check(wait_for(lambda: page_value("BoxelPage.soundCallbacks") > 0, 5), "the first key starts the sound")
    type_key("s")
    check(wait_for(lambda: (page_value("BoxelPage.soundHeard") or 0) > 0, 5), "S plays its tone through Web Audio")
    type_key(Keys.ESCAPE)
    check(wait_for(ended, 5) and browser.title == "boxel: done", "Escape ends the run", browser.title)
finally:
    browser.quit()

browser = start_browser("scripted", autoplay=True)
try:
    # --- A real-time run by its key script ends as the headless run does, and sounds as its
    # recording does -----------------------------------------------------------------------------
    # The tones come late enough for the page's sound to have started, however slow the machine.
    scripted = [("time-of-day", "08:15:30.25"), ("keys", "0.2:x,1.5:F,1.8:s,2.1:H"), ("frames", "250")]
    browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": "var boxelSoundLog = [];"})
    browser.get(page_url([("fps", None)] + scripted))
    corner = lambda: browser.execute_script("""
        var d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 90, 20).data, n = 0;
        for (var i = 0; i < d.length; i += 4) if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255) n++;
        return n;""")
    check(wait_for(lambda: corner() > 20 or ended(), 15) and corner() > 20,
          "the fps switch draws the frames per second over the picture")
    check(wait_for(ended, 20) and browser.title == "boxel: done", "the scripted real-time run ends", browser.title)
    wav = os.path.join(WORK, "scripted.wav")
    expected, error = native_screenshot("scripted", command_line(scripted) + ["--wav", wav])
    got = screenshot_bytes()
    check(expected is not None and got == expected,
          "the real-time run ends on the headless run's screen, without the fps overlay",
          error or "%s bytes against %s" % (len(got) if got else None, len(expected)))
    if got:
        # The canvas was updated a changed rectangle at a time; at the end it must hold the
        # screenshot's colours exactly (the page keeps the last picture).
        shown, saved = canvas_colours(), png_colours(got)
        differing = sum(1 for a, b in zip(shown, saved) if a != b)
        check(differing == 0, "the canvas shows the final screen in the screenshot's colours",
              "%d pixels differ" % differing)
    played = [sample for block in browser.execute_script("return boxelSoundLog") for sample in block]
    heard, recorded = tones_in(played), tones_in(wav_samples(wav)) if expected is not None else []
    check(len(recorded) == 3 and heard == recorded,
          "the page plays the recording's tones sample for sample: F, S, and H's two",
          "played %s, recorded %s (samples, sign changes)" % ([(len(t), sign_changes(t)) for t in heard],
                                                             [(len(t), sign_changes(t)) for t in recorded]))

    # --- Headless pages offer the desktop's PNG bytes ------------------------------------------
    cases = [
        [("time-of-day", "00:00:00.00"), ("keys", "0:x"), ("frames", "700")],
        [("time-of-day", "13:37:42.99"), ("keys", "0:x,1:S,2:F,2.5:F,3:Space,4:H,5:T,6:Enter,6.5:q,7:s,8:Space"),
         ("frames", "3000")],
        [("time-of-day", "23:59:59.99"), ("keys", "0:x"), ("frames", "60"), ("tail", "/p")],
        [("time-of-day", "06:00:00.50"), ("keys", "0:Enter,1:Space,2:x,3:H"), ("frames", "400"), ("frame-rate", "35"),
         ("tail", "/P")],
        [("time-of-day", "12:00:00.00")],
    ]
    for parameters in cases:
        shown = " ".join(command_line(parameters))
        browser.get(page_url([("headless", None)] + parameters))
        if not check(wait_for(ended, 30) and browser.title == "boxel: done", "headless page ends: " + shown,
                     browser.title):
            continue
        expected, error = native_screenshot("case", command_line(parameters))
        got = screenshot_bytes()
        check(expected is not None and got == expected, "the page's screenshot is the desktop's: " + shown,
              error or "%s bytes against %s" % (len(got) if got else None, len(expected)))
        final = canvas()
        check(final[1] > 0, "the page shows the final screen: " + shown)

    # --- Bad parameters: the command line's own messages ----------------------------------------
    errors = [
        ("headless&frames=x", "boxel: error: frames: 'x' is not a whole number"),
        ("headless&time-of-day=24:00:00.00", None),
        ("window", "boxel: error: unknown parameter 'window' (the page takes frame-rate, fps, mute, "
                   "headless, time-of-day, keys, frames, tail)"),
    ]
    for query, title in errors:
        browser.get(base + "?" + query)
        wait_for(ended, 15)
        if title is None:
            result = subprocess.run([BOXEL, "--headless", "--time-of-day", "24:00:00.00"], capture_output=True, text=True)
            title = "boxel: error: " + result.stderr.strip().removeprefix("boxel: ").replace("--time-of-day", "time-of-day")
        check(browser.title == title, "?%s ends with its error" % query, "title %r, expected %r" % (browser.title, title))
finally:
    browser.quit()
    server.shutdown()

print("%d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
