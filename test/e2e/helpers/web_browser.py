"""The browser page, driven in headless Chromium through selenium (run by web_browser.sh).

Usage: web_browser.py SITE_DIR BOXEL WORK_DIR PAGE_DIR

PAGE_DIR is the page as the build made it, before scripts/stage-web-site.sh named its files
for the build (a second build is staged from it to check that builds never mix).

Serves SITE_DIR on 127.0.0.1 (python's http.server, on a free port) and checks:
- a real-time page shows the title screen, a typed key starts the drawing, the canvas
  changes and the sound starts (not before: the browser's rule), a typed S plays its tone
  through Web Audio, Escape ends the run;
- a real-time run driven by its key script (the browser let start sound at once) ends on
  exactly the screen of the headless run, with the fps overlay shown on the canvas but not in
  the screenshot, the canvas holding the screenshot's colours at the end, and its tones played
  sample for sample as the headless run's WAV recording holds them;
- headless pages for several parameter sets (times of day, key scripts with every command,
  the /p tail, another frame rate) offer the same PNG bytes as BOXEL --headless --screenshot
  and end at the same program clock (the desktop's --wav lasts until its end), however the
  page's turns for the browser fell;
- bad parameters end with "boxel: error: " and the command line's own message, in a panel
  over the picture that lists the parameters and links to the page without them;
- on a touch screen (emulated through the DevTools protocol, at 390 x 844 and 844 x 390) the
  key bar is shown and never overlaps the picture; a tap starts the drawing and the sound, the
  bar's Enter pauses, the next tap resumes, Esc ends; the session turned into a link (Share)
  holds the keys the keyboard would have typed and replays, headless and in real time, to the
  screenshot of the desktop's --keys @FILE replay; a long script travels packed and replays;
- with tail=/p the title's words say that the palette stripes take a key of their own, and the
  second key starts the drawing;
- the fps text reads 0.0 fps, 0.0 pictures/s in an Enter pause, and the rates again after it;
- a headless page that ends on the title says which key it lacked in the desktop's words (the
  palette stripes of /p take one of their own);
- a headless run without an end keeps the page answering, shows how far it got, and Stop (or
  Escape) ends it with its screenshot;
- the page's states: the title's words (a key or a tap starts, the palette by tail=/p), a
  pause shown, the end with Start again, the key bar put away when nothing acts; Esc and the
  Back gesture close the Share dialog before anything reaches the program; Share hands the link
  to the system's share sheet where there is one; Tab reaches the page's buttons without a key
  reaching the program, and Esc gives the keyboard back; Full screen's label follows the state;
- the panel fits or scrolls at 740 x 360 and 844 x 340, labels fit their buttons at 390 px,
  every button and link of the page is at least 44 px each way; the error panel hides the
  page's controls and has its link above the fold; a key script that unpacks beyond the key
  script limit is refused while unpacking;
- the sound plays through an AudioWorklet (no deprecated ScriptProcessorNode);
- after one visit the page loads with its server gone (the service worker's copy), and a new
  build on the server shows on the next load, never mixed with the old one, though the HTTP
  cache would keep the old files for a day.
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_image import read_indexed_png  # noqa: E402

SITE, BOXEL, WORK, PAGE = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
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
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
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


def state():
    return page_value("BoxelPage.state")


def shown(selector):
    """Whether the element takes room on the page (neither it nor a parent is hidden)."""
    return browser.execute_script(
        "var e = document.querySelector(arguments[0]); return !!e && e.getClientRects().length > 0;", selector)


def focused():
    return browser.execute_script("var a = document.activeElement; return a ? (a.id || a.tagName) : null;")


def press(key):
    """A key pressed wherever the focus is (the picture, a button, a dialog)."""
    browser.switch_to.active_element.send_keys(key)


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
    """The colours (r, g, b) of an indexed PNG's pixels, row by row."""
    _, _, palette, pixels = read_indexed_png(data)
    return [palette[index] for index in pixels]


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
    words = browser.execute_script("return document.getElementById('status').textContent")
    palette = browser.execute_script("var a = document.getElementById('palette-link'); return a && a.href;")
    check(state() == "title" and shown("#status") and "Any key starts the drawing." in words and
          palette == base + "?tail=/p", "the title's own words: a key starts, the palette by tail=/p",
          "%r, %r, %r" % (state(), words, palette))

    # The keyboard reaches the page's buttons without a key reaching the program.
    check(focused() == "screen", "the picture has the keyboard from the start", focused())
    press(Keys.TAB)
    outline = browser.execute_script("return getComputedStyle(document.activeElement).outlineStyle")
    check(focused() == "keys-toggle" and outline != "none", "Tab moves to the first button, its focus shown",
          "%r, outline %r" % (focused(), outline))
    bar_was = shown("#bar")
    press(Keys.ENTER)
    check(shown("#bar") != bar_was and focused() == "keys-toggle",
          "Enter works the focused button (Keys shows or hides the bar)")
    press(Keys.ESCAPE)
    check(focused() == "screen" and not ended() and state() == "title" and canvas() == title_canvas,
          "Esc on a button gives the keyboard back to the picture; Tab, Enter and Esc never reached the program",
          "%r, %r, %r" % (focused(), browser.title, state()))

    type_key("x")
    check(wait_for(lambda: canvas() != title_canvas, 10), "a key starts the drawing: the canvas changes")
    moving = canvas()
    check(wait_for(lambda: canvas() != moving, 5), "the drawing goes on")
    # The run wakes for its presents at the page's animation frames and writes the canvas once a
    # present (one more write may fall inside the counted frames' edges).
    writes, frames = browser.execute_async_script("""
        var done = arguments[arguments.length - 1], first = BoxelPage.pictures, frames = 0;
        function frame() {
          if (++frames === 60) done([BoxelPage.pictures - first, frames]);
          else requestAnimationFrame(frame);
        }
        requestAnimationFrame(frame);""")
    check(0 < writes <= frames + 1, "while drawing, at most one canvas write an animation frame",
          "%d writes in %d frames" % (writes, frames))
    # A hidden page gets no animation frames: its run goes on by timers.
    size = browser.get_window_size()
    browser.minimize_window()
    hidden_from = page_value("BoxelPage.pictures")
    time.sleep(1.5)
    hidden_writes = page_value("BoxelPage.pictures") - hidden_from
    hidden = page_value("document.visibilityState")
    browser.set_window_size(size["width"], size["height"])  # restores the window
    check(hidden == "hidden" and hidden_writes > 0, "a hidden page goes on drawing",
          "%s, %d canvas writes in 1.5 s" % (hidden, hidden_writes))
    check(wait_for(lambda: page_value("document.visibilityState") == "visible", 5), "the page is shown again")
    check(wait_for(lambda: page_value("BoxelPage.soundCallbacks") > 0, 5), "the first key starts the sound")
    check(page_value("BoxelPage.soundNode instanceof AudioWorkletNode") and
          not [entry for entry in browser.get_log("browser") if "ScriptProcessor" in entry["message"]],
          "the sound plays through an AudioWorklet, without the deprecated ScriptProcessorNode")
    check(state() == "drawing" and not shown("#status"), "while drawing, no words in the panel", state())
    type_key("s")
    check(wait_for(lambda: (page_value("BoxelPage.soundHeard") or 0) > 0, 5), "S plays its tone through Web Audio")

    type_key(Keys.ENTER)
    check(wait_for(lambda: state() == "paused", 5) and shown("#status") and
          "Paused" in browser.execute_script("return document.getElementById('status').textContent"),
          "Enter's pause is shown", state())
    type_key("x")
    check(wait_for(lambda: state() == "drawing", 5), "a key ends the pause and its words", state())

    browser.find_element(By.ID, "fullscreen").click()
    label = lambda: browser.find_element(By.ID, "fullscreen").text
    check(wait_for(lambda: label() == "Exit full screen", 5), "in full screen the button reads Exit full screen", label())
    check(focused() == "screen", "a clicked button gives the keyboard back to the program", focused())
    browser.find_element(By.ID, "fullscreen").click()
    check(wait_for(lambda: label() == "Full screen", 5), "out of full screen it reads Full screen again", label())

    # Esc and the Back gesture close the Share dialog; the session goes on.
    browser.execute_script("window.sameDocument = true;")
    for close, how in [(lambda: press(Keys.ESCAPE), "Esc"), (browser.back, "Back")]:
        if shown("#share-box"):  # left open by a failed check
            browser.find_element(By.ID, "share-close").click()
        browser.find_element(By.ID, "share").click()
        opened = wait_for(lambda: shown("#share-box"), 5)
        close()
        check(opened and wait_for(lambda: not shown("#share-box"), 5) and not ended() and state() == "drawing" and
              page_value("window.sameDocument") is True,
              "%s closes the Share dialog and never reaches the program" % how, "%r %r" % (browser.title, state()))
    moving = canvas()
    check(wait_for(lambda: canvas() != moving, 5) and focused() == "screen",
          "after the dialog the drawing goes on and the picture has the keyboard", focused())

    type_key(Keys.ESCAPE)
    check(wait_for(ended, 5) and browser.title == "boxel: done", "Escape ends the run", browser.title)
    check(state() == "ended" and shown("#again") and not shown("#bar") and not shown("#keys-toggle") and
          "ended" in browser.execute_script("return document.getElementById('status').textContent"),
          "the end is shown, with Start again; the key bar is put away", state())
    if shown("#again"):
        browser.find_element(By.ID, "again").click()
    check(wait_for(lambda: page_value("window.sameDocument") is None and state() == "title", 15) and
          browser.title == "boxel", "Start again starts the session anew", "%r %r" % (browser.title, state()))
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
        colours, saved = canvas_colours(), png_colours(got)
        differing = sum(1 for a, b in zip(colours, saved) if a != b)
        check(differing == 0, "the canvas shows the final screen in the screenshot's colours",
              "%d pixels differ" % differing)
    played = [sample for block in browser.execute_script("return boxelSoundLog") for sample in block]
    heard, recorded = tones_in(played), tones_in(wav_samples(wav)) if expected is not None else []
    check(len(recorded) == 3 and heard == recorded,
          "the page plays the recording's tones sample for sample: F, S, and H's two",
          "played %s, recorded %s (samples, sign changes)" % ([(len(t), sign_changes(t)) for t in heard],
                                                             [(len(t), sign_changes(t)) for t in recorded]))

    # --- The fps text in an Enter pause: the drawing stands, and the text reads zero at once ----
    # Each character of the text is an 8 x 8 cell from (6, 6) on: "0.0 fps, 0.0 pictures/s" has
    # the same zero in cells 0, 2, 9 and 11 and the same point in cells 1 and 10, which the
    # rates of a drawing ("70.0 fps, 60.0 pictures/s") never have.
    fps_cells = lambda: browser.execute_script("""
        var d = document.getElementById('screen').getContext('2d').getImageData(6, 6, 8 * 12, 8).data, cells = [];
        for (var c = 0; c < 12; c++) {
          var bits = '';
          for (var y = 0; y < 8; y++)
            for (var x = 0; x < 8; x++) { var i = (y * 8 * 12 + c * 8 + x) * 4; bits += d[i] === 255 ? '1' : '0'; }
          cells.push(bits);
        }
        return cells;""")
    blank = "0" * 64
    reads_zero = lambda cells: (cells[0] != blank and cells[0] == cells[2] == cells[9] == cells[11] and
                                cells[1] != blank and cells[1] == cells[10] and cells[1] != cells[0])
    browser.get(page_url([("fps", None), ("keys", "0:x,2.5:Enter")]))
    drawn = wait_for(lambda: state() == "drawing" and corner() > 20, 15)
    paused = wait_for(lambda: state() == "paused", 15)
    at_pause = fps_cells()
    time.sleep(1.5)
    check(drawn and paused and reads_zero(at_pause) and fps_cells() == at_pause,
          "in an Enter pause the fps text reads 0.0 fps, 0.0 pictures/s at once, and stays",
          "%r %r %r" % (drawn, paused, at_pause))
    type_key("x")
    check(wait_for(lambda: state() == "drawing", 5) and wait_for(lambda: not reads_zero(fps_cells()), 10),
          "after the pause the fps text reads the drawing's rates again", state())

    # --- tail=/p: the palette stripes come before the title's last line and take a key of their
    # own; the next key starts the drawing ------------------------------------------------------
    browser.get(page_url([("tail", "/p")]))
    words = lambda: browser.execute_script("return document.getElementById('status').textContent")
    check(wait_for(lambda: state() == "title", 15) and
          "The palette stripes take a key of their own; the next key starts the drawing." in words(),
          "with tail=/p the title's words say that the stripes take a key of their own", "%r %r" % (state(), words()))
    stripes = canvas()
    type_key("x")
    left = wait_for(lambda: canvas() != stripes and state() == "title", 5)
    title = canvas()
    time.sleep(0.5)
    check(left and state() == "title" and canvas() == title,
          "the first key leaves the stripes for the title's last line, which waits for another", state())
    type_key("x")
    check(wait_for(lambda: state() == "drawing" and canvas() != title, 5), "the second key starts the drawing", state())

    # --- Headless pages offer the desktop's PNG bytes ------------------------------------------
    cases = [
        [("time-of-day", "00:00:00.00"), ("keys", "0:x"), ("frames", "700")],
        [("time-of-day", "13:37:42.99"), ("keys", "0:x,1:S,2:F,2.5:F,3:Space,4:H,5:T,6:Enter,6.5:q,7:s,8:Space"),
         ("frames", "3000")],
        [("time-of-day", "23:59:59.99"), ("keys", "0:x"), ("frames", "60"), ("tail", "/p")],
        [("time-of-day", "06:00:00.50"), ("keys", "0:Enter,1:Space,2:x,3:H"), ("frames", "400"), ("frame-rate", "35"),
         ("tail", "/P")],
    ]
    for parameters in cases:
        described = " ".join(command_line(parameters))
        browser.get(page_url([("headless", None)] + parameters))
        if not check(wait_for(ended, 30) and browser.title == "boxel: done", "headless page ends: " + described,
                     browser.title):
            continue
        wav = os.path.join(WORK, "case.wav")
        expected, error = native_screenshot("case", ["--wav", wav] + command_line(parameters))
        got = screenshot_bytes()
        check(expected is not None and got == expected, "the page's screenshot is the desktop's: " + described,
              error or "%s bytes against %s" % (len(got) if got else None, len(expected)))
        # The desktop's recording lasts until its run's end: its samples are those before the
        # end clock. The page's run, which gave the browser turns on the way, ends at the same.
        clocks = page_value("BoxelPage.runClocks")
        samples = len(wav_samples(wav)) if expected is not None else -1
        check(clocks is not None and -(-int(clocks) * 48000 // 1193180) == samples,
              "the page's run ends at the desktop's clock: " + described,
              "page %s clocks, desktop %d samples" % (clocks, samples))
        final = canvas()
        check(final[1] > 0, "the page shows the final screen: " + described)

    # --- A run that ends on the title: the page's maker's block names the page ----------------
    # Text rows 17 and 18 (pixel rows 128 to 143) are the build's name and where its keys are;
    # everything else is the desktop's title, colour for colour.
    browser.get(page_url([("headless", None), ("time-of-day", "12:00:00.00")]))
    wait_for(ended, 30)
    expected, error = native_screenshot("title", ["--time-of-day", "12:00:00.00"])
    got = screenshot_bytes()
    if check(got is not None and expected is not None, "a headless page ending on the title offers it", error):
        page_rows, desktop_rows = png_colours(got), png_colours(expected)
        maker = range(128 * 320, 144 * 320)
        outside = [i for i in range(320 * 200) if i not in maker and page_rows[i] != desktop_rows[i]]
        inside = sum(1 for i in maker if page_rows[i] != desktop_rows[i])
        check(not outside and inside > 0, "the page's title is the desktop's but for its maker's two lines",
              "%d pixels differ outside them, %d inside" % (len(outside), inside))

    # --- A headless run whose keys ran out on the title says which key it lacked, with the end,
    # in the desktop's words (the page names its keys parameter); with /p the palette stripes
    # take a key of their own ---------------------------------------------------------------
    for parameters in [[("keys", "0:x"), ("tail", "/p")], [("tail", "/p")], [("keys", "")]]:
        described = " ".join(command_line(parameters))
        desktop = subprocess.run([BOXEL, "--headless"] + command_line(parameters), capture_output=True, text=True)
        said = desktop.stderr.strip()
        expected = said[len("boxel: "):].replace("--keys ", "keys=")
        expected = expected[:1].upper() + expected[1:]
        browser.get(page_url([("headless", None)] + parameters))
        wait_for(ended, 30)
        note = browser.execute_script("var n = document.getElementById('end-note'); return n && n.textContent;")
        check(said.startswith("boxel: the run ended on ") and state() == "ended" and note == expected,
              "a headless page that ends on the title says which key it lacked: " + described,
              "%r on the page, %r on the desktop" % (note, said))

    # --- Bad parameters: the command line's own messages, in a panel over the picture ----------
    known = "the page takes frame-rate, fps, mute, headless, time-of-day, keys, frames, tail, packed-keys)"
    # A script that inflates beyond the 32 MiB of a key script (zeros pack well: 45 KB of link).
    squeezed = zlib.compressobj(9, zlib.DEFLATED, -15)
    flood = squeezed.compress(bytes((32 << 20) + (1 << 20))) + squeezed.flush()
    flood = base64.urlsafe_b64encode(flood).decode().rstrip("=")
    errors = [
        ("headless&frames=x", "boxel: error: frames: 'x' is not a whole number"),
        ("frame=100", "boxel: error: unknown parameter 'frame' (did you mean frames? " + known),
        ("headless&packed-keys=" + flood, "boxel: error: packed-keys: the script unpacks to more than the 32 MiB a "
                                          "key script may hold (the page stopped unpacking there)"),
        ("headless&time-of-day=24:00:00.00", None),
        ("window", "boxel: error: unknown parameter 'window' (" + known),
        # A NUL is refused, not a place where the script ends (the rest was dropped).
        ("headless&keys=0:x%00,zzz:bad", "boxel: error: keys: the value holds a NUL character (%00)"),
        # Packed keys that do not unpack reach the program as they are, which refuses them.
        ("headless&packed-keys=zz", "boxel: error: packed-keys: 'zz' is not a key script packed by the page "
                                    "(deflated, base64url)"),
        # A name is shown as given.
        ("%D0%BF%D1%83%D1%81%D0%BA", "boxel: error: unknown parameter '\u043f\u0443\u0441\u043a' (" + known),
    ]
    for query, title in errors:
        browser.get(base + "?" + query)
        wait_for(ended, 15)
        if title is None:
            result = subprocess.run([BOXEL, "--headless", "--time-of-day", "24:00:00.00"], capture_output=True, text=True)
            title = "boxel: error: " + result.stderr.strip().removeprefix("boxel: ").replace("--time-of-day", "time-of-day")
        check(browser.title == title, "?%s ends with its error" % query[:60], "title %r, expected %r" % (browser.title, title))
        panel = browser.execute_script("""
            var panel = document.getElementById('error');
            return panel.hidden ? null : [document.getElementById('error-text').textContent,
                Array.from(panel.querySelectorAll('dt')).map(function (t) { return t.textContent; }),
                document.getElementById('error-home').href];""")
        check(panel is not None and panel[0] == title.removeprefix("boxel: error: ") and
              panel[1] == ["frame-rate=N", "fps", "mute", "headless", "time-of-day=HH:MM:SS.CC", "keys=SCRIPT",
                           "frames=N", "tail=TEXT", "packed-keys=DATA"] and panel[2] == base,
              "?%s shows the panel: the error, the parameters, the page without them" % query[:60], repr(panel))
        check(not shown("#panel") and not shown("#bar"), "?%s: the page's controls are hidden behind the panel" % query[:60])
    browser.find_element(By.ID, "error-home").click()
    check(wait_for(lambda: page_value("BoxelPage.pictureShownAt") is not None, 15) and not ended(),
          "the panel's link opens the page without parameters", browser.title)

    # --- A headless run without an end answers, shows its progress, and stops ------------------
    for query, how in [("?headless&keys=0:x", "Stop"), ("?headless&keys=1:Esc&frames=100000000", "Escape")]:
        browser.get(base + query)
        reached = []
        browser.set_script_timeout(5)
        for _ in range(5):  # each answer is a turn of the page while the run goes on
            time.sleep(0.2)
            try:
                reached.append(page_value("BoxelPage.headlessSeconds"))
            except Exception as error:  # the page did not answer
                reached.append(type(error).__name__)
                break
        check(all(isinstance(r, (int, float)) for r in reached) and not ended() and reached == sorted(reached) and
              reached[0] < reached[-1] and
              browser.find_element(By.ID, "progress").is_displayed(),
              "%s: the page answers while the run goes on, showing the Boxel time reached" % query, repr(reached))
        if "frames" in query:
            check(browser.execute_script("return document.getElementById('progress-bar').hidden") is False,
                  "%s: a bar shows the frames done" % query)
        acting = browser.execute_script("""return Array.from(document.querySelectorAll('button, a'))
            .filter(function (e) { return e.getClientRects().length > 0; }).map(function (e) { return e.id; });""")
        check(acting == ["stop"], "%s: only the button that acts shows (Stop)" % query, repr(acting))
        if how == "Stop":
            browser.find_element(By.ID, "stop").click()
        else:
            type_key(Keys.ESCAPE)
        got = wait_for(lambda: ended() and screenshot_bytes(), 10)
        check(browser.title == "boxel: stopped" and got and got.startswith(b"\x89PNG") and
              not browser.find_element(By.ID, "progress").is_displayed(),
              "%s: %s ends the run and offers its screenshot" % (query, how), browser.title)
        if got:
            colours, saved = canvas_colours(), png_colours(got)
            check(colours == saved, "%s: the canvas shows the screenshot's screen" % query)
        print("measured: %s: %s took %.1f ms from the page's stop to the run's end" %
              (query, how, page_value("BoxelPage.stopTook") or -1))

    # --- A long key script: the page answers while the program reads it -----------------------
    squeezed = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = squeezed.compress(b"0:x\n" + b"1:s\n" * 3000000) + squeezed.flush()
    browser.get(base + "?headless&frames=10&packed-keys=" + base64.urlsafe_b64encode(packed).decode().rstrip("="))
    seen = []
    while not ended() and len(seen) < 3000:  # each a turn of the page
        seen.append(state())
        time.sleep(0.02)
    check("loading" in seen and browser.title == "boxel: done",
          "the page answers while it reads a 12 MB key script, then runs it",
          "%s, %r" % ({one: seen.count(one) for one in set(seen)}, browser.title))

    # Boxel's time as the progress shows it.
    readings = [(12.34, "12.3 s"), (60, "1 min 0 s"), (9763.8, "2 h 42 min 43 s"), (90061, "1 d 1 h 1 min 1 s"),
                (4294967295, "49710 d 6 h 28 min 15 s")]
    got = [page_value("BoxelPage.boxelTime(%r)" % seconds) for seconds, _ in readings]
    check(got == [words for _, words in readings], "the progress reads Boxel's time in h, min and s", repr(got))
finally:
    browser.quit()



def rect_of(selector):
    return browser.execute_script(
        "var r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [r.left, r.top, r.right, r.bottom];", selector)


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def tap(selector):
    """A finger's tap at the middle of the element."""
    r = rect_of(selector)
    point = {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2}
    browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
    browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def phone(width, height):
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})
    browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def share_link():
    browser.find_element(By.ID, "share").click()
    link = wait_for(lambda: browser.execute_script(
        "var box = document.getElementById('share-box'); "
        "return box.hidden ? null : document.getElementById('share-link').value;"), 5)
    browser.find_element(By.ID, "share-close").click()
    return link


def link_parts(link):
    """The parameters of a link as a dict, the key script unpacked, with line ends."""
    from urllib.parse import parse_qsl, urlsplit
    parts = dict(parse_qsl(urlsplit(link).query, keep_blank_values=True))
    if "packed-keys" in parts:
        data = parts.pop("packed-keys")
        raw = base64.urlsafe_b64decode(data + "=" * (-len(data) % 4))
        parts["keys"] = zlib.decompress(raw, -15).decode()
        parts["packed"] = True
    parts["keys"] = "\n".join(entry for entry in parts.get("keys", "").replace(",", "\n").split("\n") if entry)
    return parts


def native_replay(name, parts):
    """The desktop's headless replay of a shared link's session, by --keys @FILE."""
    script = os.path.join(WORK, name + ".keys")
    with open(script, "w") as f:
        f.write(parts["keys"] + "\n")
    arguments = ["--time-of-day", parts["time-of-day"], "--frame-rate", parts["frame-rate"], "--keys", "@" + script]
    if "frames" in parts:
        arguments += ["--frames", parts["frames"]]
    return native_screenshot(name, arguments)


# The page's controls that show, as a finger and an eye need them: each one can be brought into
# the window by scrolling what a user can scroll (the panel or a sheet, never the page itself,
# which does not scroll), its label fits inside it, and it is at least 44 px each way. Returns
# what is wrong, one entry each.
CONTROLS_FIT = """
var problems = [];
document.querySelectorAll('button, a').forEach(function (e) {
  if (!e.getClientRects().length) return;
  var name = e.id || e.textContent;
  var box = e.parentElement;
  while (box && box !== document.body && !/auto|scroll/.test(getComputedStyle(box).overflowY)) box = box.parentElement;
  if (box && box !== document.body) {
    var inner = e.getBoundingClientRect(), outer = box.getBoundingClientRect();
    if (inner.top < outer.top) box.scrollTop -= outer.top - inner.top;
    else if (inner.bottom > outer.bottom) box.scrollTop += inner.bottom - outer.bottom;
  }
  var r = e.getBoundingClientRect();
  if (r.top < -0.5 || r.left < -0.5 || r.bottom > innerHeight + 0.5 || r.right > innerWidth + 0.5)
    problems.push(name + ' outside the window at ' + [r.left, r.top, r.right, r.bottom].join(','));
  if (r.height < 44 || r.width < 44) problems.push(name + ' is ' + r.width + ' x ' + r.height + ' px');
  // A button's label clear of its edges (2 px at least inside its border).
  var text = document.createRange();
  text.selectNodeContents(e);
  var t = text.getBoundingClientRect(), style = getComputedStyle(e);
  var left = r.left + parseFloat(style.borderLeftWidth) + 2, right = r.right - parseFloat(style.borderRightWidth) - 2;
  if (e.matches('button, .button') && t.width > 0 && (t.left < left || t.right > right))
    problems.push(name + ': ' + t.width + ' px of label in ' + (right - left) + ' px');
});
return problems;"""


def controls_fit(what, wide_font=False):
    """wide_font: also with a wider font than the page's (fonts differ from system to system)."""
    problems = browser.execute_script(CONTROLS_FIT)
    if wide_font:
        browser.execute_script("document.body.style.fontFamily = 'monospace';")
        problems += ["(monospace) " + problem for problem in browser.execute_script(CONTROLS_FIT)]
        browser.execute_script("document.body.style.fontFamily = '';")
    check(not problems, what + ": every control fits, can be reached and is at least 44 px", "; ".join(problems))


browser = start_browser("touch", autoplay=False)
try:
    # --- Short and narrow windows: the panel fits or scrolls, at the title and at the end -------
    for width, height in [(390, 844), (740, 360), (844, 340), (844, 390)]:
        phone(width, height)
        for query, reached in [("?mute", "title"), ("?mute&keys=0:x,0.3:Esc", "ended")]:
            browser.get(base + query)
            wait_for(lambda: state() == reached, 15)
            controls_fit("at %dx%d, %s" % (width, height, state()), wide_font=width < 400)
            picture, panel = rect_of("#screen"), rect_of("#panel")
            check(not overlap(picture, panel), "at %dx%d, %s: the panel is beside the picture" % (width, height, state()),
                  "picture %s, panel %s" % (picture, panel))
    # The error panel on a phone: its link back first, above the fold; the controls behind it.
    phone(390, 844)
    browser.get(base + "?frame=100")
    wait_for(ended, 15)
    home = rect_of("#error-home")
    check(home[3] <= 844 and not shown("#panel"), "at 390x844 the error panel's link is above the fold, the key bar hidden",
          "link %s" % home)
    controls_fit("the error panel at 390x844")

    # --- A touch screen: the bar beside or below the picture, never over it --------------------
    for width, height in [(844, 390), (390, 844)]:
        phone(width, height)
        browser.get(base)
        wait_for(lambda: page_value("BoxelPage.pictureShownAt") is not None, 15)
        bar_shown = browser.execute_script("return !document.getElementById('bar').hidden")
        picture, bar, controls = rect_of("#screen"), rect_of("#bar"), rect_of("#controls")
        check(bar_shown and not overlap(picture, bar) and not overlap(picture, controls) and
              bar[2] <= width and bar[3] <= height and picture[2] - picture[0] >= width * 0.6 - 1,
              "at %dx%d the key bar is shown and does not cover the picture" % (width, height),
              "picture %s, bar %s, controls %s" % (picture, bar, controls))
        browser.save_screenshot(os.path.join(WORK, "phone-%dx%d.png" % (width, height)))

    # --- Taps and the bar's keys, then the session as a link ------------------------------------
    check("Tap the picture to start." in browser.execute_script("return document.getElementById('status').textContent"),
          "on a touch screen the title's words say that a tap starts")
    title_canvas = canvas()
    check(page_value("BoxelPage.soundCallbacks") == 0 and not page_value("BoxelPage.awake"),
          "on the title: no sound yet, the screen may sleep")
    tap("#screen")
    check(wait_for(lambda: canvas() != title_canvas, 10), "a tap starts the drawing")
    check(wait_for(lambda: page_value("BoxelPage.soundCallbacks") > 0, 5), "the first tap starts the sound")
    check(wait_for(lambda: page_value("BoxelPage.awake"), 5), "the screen is kept awake while drawing")
    time.sleep(0.3)
    tap("#bar [data-code=Enter]")
    time.sleep(0.3)
    paused = canvas()
    time.sleep(0.6)
    check(canvas() == paused and not page_value("BoxelPage.awake"), "the bar's Enter pauses (and lets the screen sleep)")
    tap("#screen")
    check(wait_for(lambda: canvas() != paused, 5), "the next tap resumes")
    for code in ["KeyS", "KeyF", "KeyH", "KeyT", "Space"]:
        time.sleep(0.3)
        tap("#bar [data-code=%s]" % code)
    check(wait_for(lambda: (page_value("BoxelPage.soundHeard") or 0) > 0, 5), "the bar's keys sound their tones")
    time.sleep(0.3)
    running_link = share_link()
    tap("#bar [data-code=Escape]")
    check(wait_for(ended, 5) and browser.title == "boxel: done" and not page_value("BoxelPage.awake"),
          "the bar's Esc ends the run", browser.title)
    ended_link = share_link()
    parts = link_parts(ended_link or "")
    typed = [entry.split(":", 1)[1] for entry in parts["keys"].split("\n") if entry]
    check(typed == ["x", "Enter", "x", "s", "f", "h", "t", "Space", "Esc"] and "frames" not in parts,
          "the link holds the keys the keyboard would have typed, taps as x", repr(ended_link))
    running_parts = link_parts(running_link or "")
    check(running_parts.get("frames", "").isdigit() and parts["keys"].startswith(running_parts["keys"]),
          "a link taken while drawing holds the keys so far and the frames begun", repr(running_link))

    expected, error = native_replay("shared", parts)
    browser.get(ended_link + "&headless")
    check(wait_for(ended, 30) and expected is not None and screenshot_bytes() == expected,
          "the link replayed headless gives the desktop's --keys @FILE screenshot", error or browser.title)
    browser.get(ended_link + "&mute")
    check(wait_for(ended, 60) and browser.title == "boxel: done" and screenshot_bytes() == expected,
          "the link replays in real time to the same screen", browser.title)
    expected, error = native_replay("shared-running", running_parts)
    browser.get(running_link + "&headless")
    check(wait_for(ended, 30) and expected is not None and screenshot_bytes() == expected,
          "the link taken while drawing replays headless to the desktop's screenshot", error or browser.title)

    # --- A long script travels packed ---------------------------------------------------------
    long_script = ",".join(["0:x"] + ["%.2f:%s" % (0.5 + i * 0.01, "sfhtq"[i % 5]) for i in range(200)])
    browser.get(page_url([("mute", None), ("time-of-day", "10:20:30.40"), ("keys", long_script)]))
    wait_for(lambda: page_value("BoxelPage.pictureShownAt") is not None, 15)
    time.sleep(3.5)
    packed_link = share_link() or ""
    packed_parts = link_parts(packed_link)
    check(packed_parts.get("packed") and len(packed_link) < len(long_script),
          "Share packs a long script (deflate, base64url)", "%d characters" % len(packed_link))
    expected, error = native_replay("packed", packed_parts)
    browser.get(packed_link + "&headless")
    check(wait_for(ended, 30) and expected is not None and screenshot_bytes() == expected,
          "the packed link replays headless to the desktop's screenshot", error or browser.title)

    # --- Where the system has a share sheet, Share hands it the link ---------------------------
    browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        navigator.share = function (data) { window.sharedData = data; return Promise.resolve(); };"""})
    browser.get(base + "?mute&time-of-day=01:02:03.04")
    wait_for(lambda: state() == "title", 15)
    tap("#screen")
    wait_for(lambda: state() == "drawing", 5)
    tap("#share")
    handed = wait_for(lambda: page_value("window.sharedData"), 5)
    check(handed and handed.get("url", "").startswith(base.replace("index.html", "index.html?time-of-day=01:02:03.04"))
          and not shown("#share-box"), "Share hands the link to the system's share sheet", repr(handed))
finally:
    browser.quit()

# --- Offline: after one visit the page loads with its server gone -----------------------------
offline_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=SITE))
threading.Thread(target=offline_server.serve_forever, daemon=True).start()
offline_base = "http://127.0.0.1:%d/index.html" % offline_server.server_address[1]
browser = start_browser("offline", autoplay=False)
try:
    browser.get(offline_base)
    kept_files = """
        var done = arguments[arguments.length - 1];
        if (!window.caches) return done(0);
        caches.keys().then(function (names) {
          return Promise.all(names.map(function (name) { return caches.open(name).then(function (c) { return c.keys(); }); }));
        }).then(function (lists) { done([].concat.apply([], lists).length); }, function () { done(0); });"""
    kept = wait_for(lambda: browser.execute_async_script(kept_files) >= 8, 20)
    check(kept, "the service worker keeps the site's files")
    offline_server.shutdown()
    offline_server.server_close()
    browser.get(offline_base + "?mute")
    check(wait_for(lambda: page_value("BoxelPage.pictureShownAt") is not None, 15) and not ended(),
          "with the server gone, the page loads and shows the title", browser.title)
finally:
    browser.quit()

# --- A new build shows on the next load, never mixed with the old one -------------------------
# The served files are dated days back, as files copied with their dates are: the browser's
# HTTP cache then takes its copies for fresh for a day. The second build differs in its script.
import shutil
stage = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "stage-web-site.sh")
second_page, second_site = os.path.join(WORK, "second-page"), os.path.join(WORK, "second-site")
shutil.rmtree(second_page, ignore_errors=True)
shutil.copytree(PAGE, second_page)
with open(os.path.join(second_page, "boxel.js"), "a") as f:
    f.write("\nBoxelPage.secondBuild = true;\n")
second_build = subprocess.run(["bash", stage, second_page, second_site], capture_output=True, text=True).stdout.strip()
served = os.path.join(WORK, "served")


def serve_files(source, days_back):
    shutil.rmtree(served, ignore_errors=True)
    shutil.copytree(source, served)
    moment = time.time() - days_back * 86400
    for name in os.listdir(served):
        os.utime(os.path.join(served, name), (moment, moment))


serve_files(SITE, 10)
build_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=served))
threading.Thread(target=build_server.serve_forever, daemon=True).start()
build_base = "http://127.0.0.1:%d/index.html" % build_server.server_address[1]
browser = start_browser("builds", autoplay=False)
try:
    loaded = lambda: page_value("BoxelPage.pictureShownAt") is not None
    for _ in range(2):  # the second load through the service worker, the HTTP cache filled
        browser.get(build_base)
        wait_for(lambda: loaded() and page_value("!!navigator.serviceWorker.controller"), 15)
    check(loaded() and page_value("BoxelPage.secondBuild") is None, "the first build runs")
    serve_files(second_site, 9)
    browser.get(build_base)
    built = lambda: browser.execute_script("return document.querySelector('meta[name=boxel-build]').content")
    check(wait_for(loaded, 15) and page_value("BoxelPage.secondBuild") is True and built() == second_build,
          "the next load shows the new build, its page and script together",
          "build %r of %r, second script %r" % (built(), second_build, page_value("BoxelPage.secondBuild")))
finally:
    browser.quit()
    build_server.shutdown()

server.shutdown()
print("%d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
