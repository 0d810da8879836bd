// The page's side of the browser host: the canvas, the keyboard, the taps and the key bar, the
// sound, the title, the screenshot link, sharing, a headless run's progress, the page's states
// (title, drawing, paused, ended) and the error panel. Placed before the program's loader; the
// program calls in through BoxelPage, the page calls the program's exported entry points.
//
// The keyboard: the program has it while its picture (the canvas) has the focus, which it has
// from the start; Tab and Shift+Tab never reach the program and move the focus to the page's
// buttons, where keys act on the buttons and Esc gives the keyboard back to the picture. An
// open Share dialog has the keyboard too: Esc (or the Back gesture) closes it.
var BoxelPage = (function () {
  var width = 320, height = 200;
  var canvas = null, context = null, image = null;
  var wake = null;            // ends the program's current sleep early: a key came
  var running = false;        // the program is running and reads keys
  var headless = false;       // the run has no real time: it shows its progress instead
  var frameLimit = -1;        // the run's frames parameter, or -1
  var stopping = false;       // the page asked the run to stop
  var soundWanted = false;    // the run plays its tones (not headless, not mute)
  var audio = null;           // the AudioContext, made on the first key or tap as browsers require
  var layoutMap = null;       // the keyboard layout's unshifted characters, where known
  var lastError = '';         // the program's last line on standard error
  var stripesFirst = false;   // the title shows the palette's stripes first (tail=/p)
  var endNote = '';           // what the run said of a key it lacked on the title, for the end
  var parameterHelp = '';     // the parameters the page takes, one a line
  var unpacked = null;        // what came of packed-keys: { script, overLimit }, or null
  var wakeLock = null;        // the screen wake lock, held while the picture is drawing
  var wantAwake = false;
  var touch = false;          // the main pointer is a finger
  // The key a tap on the picture enters: one with no command while drawing, so that it starts
  // the drawing on the title and ends a pause, as any key does.
  var tapKey = { code: 'KeyX', character: 'x' };
  // The most a key script may hold, as a key file on the desktop (32 MiB): unpacking stops there.
  var kMostScriptBytes = 32 << 20;
  // The sound's worklet module, a file of the site (the build names it for its content).
  var kTonesWorklet = 'boxel-tones.js';
  // The samples the program renders for the sound at a time (its feed's block).
  var kSoundBlock = 1024;
  // The longest sleep, in milliseconds, that waits for animation frames: the program's wait for
  // its next present (a 60th of a second, rounded up) and a little more.
  var kFrameSleep = 20;

  function $(id) { return document.getElementById(id); }

  function setUp() {
    canvas = $('screen');
    context = canvas.getContext('2d', { alpha: false });
    touch = !!(window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
    if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
      navigator.keyboard.getLayoutMap().then(function (map) { layoutMap = map; }, function () {});
    }
    document.addEventListener('keydown', keyDown);
    $('stage').addEventListener('pointerdown', tapped);
    document.addEventListener('pointerdown', function () { document.body.classList.remove('tabbing'); }, true);
    // Browsers let a touch start sound only when it ends.
    document.addEventListener('pointerup', function () { if (running) startSound(); });
    var bar = $('bar');
    Array.prototype.forEach.call(bar.querySelectorAll('button'), function (button) {
      button.addEventListener('pointerdown', function (event) {
        event.preventDefault();
        if (!running) return;
        if (headless) {
          if (button.dataset.code === 'Escape') stop();  // as the keyboard's Esc
          return;
        }
        enterKey(button.dataset.code, button.dataset['char'] || '');
      });
    });
    var toggle = $('keys-toggle');
    showBar(touch);
    toggle.addEventListener('click', function () { showBar(bar.hidden); });
    $('fullscreen').addEventListener('click', toggleFullScreen);
    document.addEventListener('fullscreenchange', function () {
      $('fullscreen').textContent = document.fullscreenElement ? 'Exit full screen' : 'Full screen';
    });
    $('share').addEventListener('click', share);
    $('share-close').addEventListener('click', function () { closeShare(true); });
    $('share-copy').addEventListener('click', function () { copyLink($('share-link').value); });
    // Stop acts as the finger or the button goes down; click is the keyboard's way.
    $('stop').addEventListener('pointerdown', function (event) {
      if (event.button === 0) stop();
    });
    $('stop').addEventListener('click', stop);
    $('again').addEventListener('click', function () { window.location.reload(); });
    $('error-home').href = window.location.pathname;
    // A button clicked with the mouse or a finger gives the keyboard back to the program; one
    // worked from the keyboard keeps the focus, so that Tab goes on from it.
    document.addEventListener('click', function (event) {
      if (event.detail > 0 && running && $('share-box').hidden && event.target.closest &&
          event.target.closest('button, a')) {
        giveKeyboardToProgram();
      }
    });
    // The Back gesture closes the Share dialog (which added a step to the history) rather than
    // leaving the page.
    window.addEventListener('popstate', function () {
      if (!$('share-box').hidden) closeShare(false);
    });
    if (window.history.state && window.history.state.boxelSheet) window.history.replaceState(null, '');
    document.addEventListener('visibilitychange', function () {
      if (wantAwake) keepAwake(true);
      if (frameSleep && document.visibilityState !== 'visible') {
        var toTimer = frameSleep;
        frameSleep = null;
        toTimer();
      }
    });
    if ('serviceWorker' in navigator && /^https?:$/.test(window.location.protocol)) {
      navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(function () {});
    }
    canvas.focus({ preventScroll: true });
    running = true;
    unpackKeys();
  }

  function showBar(shown) {
    $('bar').hidden = !shown;
    $('keys-toggle').setAttribute('aria-pressed', shown ? 'true' : 'false');
  }

  // --- The page's states ---------------------------------------------------------------------

  // loading, title (the program waits before the drawing), drawing, paused, headless, ended or
  // error: the body's data-state, which the style sheet reads, and the words in the panel.
  function setState(state) {
    document.body.dataset.state = state;
    BoxelPage.state = state;
    var status = $('status');
    status.textContent = '';
    var words = {
      title: stripesFirst ? (touch ? 'The palette stripes take a tap of their own; the next tap starts the drawing.'
                                   : 'The palette stripes take a key of their own; the next key starts the drawing.')
                          : touch ? 'Tap the picture to start.' : 'Any key starts the drawing.',
      paused: touch ? 'Paused: a tap on the picture goes on.' : 'Paused: any key goes on.',
      ended: stopping ? 'Stopped.' : 'The run has ended.'
    }[state];
    status.hidden = !words;
    if (!words) return;
    status.appendChild(document.createTextNode(words));
    // The program's title offers its command tail /p; the page takes it as tail=/p.
    if (state === 'title' && !/(^|[?&])tail=/.test(window.location.search)) {
      var link = document.createElement('a');
      link.id = 'palette-link';
      var search = window.location.search;
      link.href = window.location.pathname + (search && search !== '?' ? search + '&' : '?') + 'tail=/p';
      link.textContent = 'Show the palette first (tail=/p)';
      status.appendChild(document.createElement('br'));
      status.appendChild(link);
    }
  }

  // The program has the keyboard while its picture has the focus (or nothing has it).
  function programHasKeyboard() {
    var active = document.activeElement;
    return !active || active === canvas || active === document.body || active === document.documentElement;
  }

  function giveKeyboardToProgram() {
    canvas.focus({ preventScroll: true });
  }

  // --- The address ---------------------------------------------------------------------------

  // A long key script travels packed (packed-keys=DATA: deflated, base64url). The page unpacks
  // it before the program starts, which then takes it as the keys; unpacking stops at the
  // limit of a key script, so that a small link cannot fill the memory. One that cannot be
  // unpacked is left for the program to refuse.
  function unpackKeys() {
    var pieces = window.location.search.replace(/^\?/, '').split('&');
    var packed = pieces.find(function (piece) { return piece.indexOf('packed-keys=') === 0; });
    if (packed === undefined || typeof DecompressionStream === 'undefined') return;
    addRunDependency('packed-keys');
    // Bad base64 or a browser without raw deflate throws at once; the promise then fails too.
    new Promise(function (resolve) {
      resolve(inflate(packed.substring('packed-keys='.length), kMostScriptBytes));
    }).then(function (result) { unpacked = result; }, function () {})
      .then(function () { removeRunDependency('packed-keys'); });
  }

  function base64url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // { script, overLimit }: the text, read piece by piece as it inflates; past `limit` bytes
  // the inflating is stopped and only overLimit is given.
  function inflate(data, limit) {
    var text = atob(decodeURIComponent(data).replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    var reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    var parts = [], total = 0;
    function next() {
      return reader.read().then(function (piece) {
        if (piece.done) {
          var whole = new Uint8Array(total), at = 0;
          parts.forEach(function (part) { whole.set(part, at); at += part.length; });
          return { script: new TextDecoder().decode(whole), overLimit: false };
        }
        total += piece.value.length;
        if (total > limit) {
          reader.cancel().catch(function () {});
          parts = [];
          return { script: '', overLimit: true };
        }
        parts.push(piece.value);
        return next();
      });
    }
    return next();
  }

  function deflate(text) {
    var stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Response(stream).arrayBuffer().then(function (buffer) { return base64url(new Uint8Array(buffer)); });
  }

  // A key script in an address: entries separated by commas, ':' and ',' left readable.
  function encodeScript(script) {
    var entries = script.split(/\r?\n/).filter(function (line) { return line !== ''; }).join(',');
    return encodeURIComponent(entries).replace(/%3A/gi, ':').replace(/%2C/gi, ',');
  }

  // --- The picture ---------------------------------------------------------------------------

  // Puts the rectangle x, y, w, h of the program's picture at `pointer` on the canvas. The
  // picture is read where it lies in the program's memory (a view that is made anew when the
  // memory grows).
  function showPicture(pointer, x, y, w, h) {
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pointer) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4), width, height);
    }
    context.putImageData(image, 0, 0, x, y, w, h);
    BoxelPage.pictures++;
  }

  function lit() {
    if (BoxelPage.pictureShownAt === null) BoxelPage.pictureShownAt = performance.now();
  }

  // --- Time ----------------------------------------------------------------------------------

  // The program sleeps until a key comes or the time is up; a negative time waits for a key.
  // A sleep of up to a frame (the program's wait for its next present) ends at the first
  // animation frame from a millisecond before its end on (the program presents that early):
  // the program then runs and puts its picture on the canvas in that frame's turn, and the
  // page's thread wakes once a frame, where a timer woke it once more beside the frame's
  // painting. Longer sleeps (a key wait's) take a timer, and so does every sleep while the page
  // is hidden, as browsers then give no frames.
  var frameSleep = null;  // moves the sleep waiting for a frame to a timer
  function sleep(milliseconds, resolve) {
    var timer = 0, frame = 0;
    var end = performance.now() + milliseconds - 1;
    function done() {
      if (wake === done) wake = null;
      if (frameSleep === toTimer) frameSleep = null;
      clearTimeout(timer);
      if (frame) cancelAnimationFrame(frame);
      resolve();
    }
    function atFrame() {
      frame = 0;
      if (performance.now() >= end) done();
      else frame = requestAnimationFrame(atFrame);
    }
    function toTimer() {
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
      timer = setTimeout(done, Math.max(0, end + 1 - performance.now()));
    }
    wake = done;
    if (milliseconds < 0) return;
    if (milliseconds > kFrameSleep || document.visibilityState !== 'visible') {
      timer = setTimeout(done, milliseconds);
      return;
    }
    frameSleep = toTimer;
    frame = requestAnimationFrame(atFrame);
  }

  // Boxel's time as a person reads it: "12.5 s", "42 min 3 s", "2 h 42 min 43 s", "3 d 0 h 0 min 1 s".
  function boxelTime(seconds) {
    if (seconds < 60) return seconds.toFixed(1) + ' s';
    var whole = Math.floor(seconds);
    var days = Math.floor(whole / 86400), hours = Math.floor(whole / 3600) % 24;
    var parts = [];
    if (days > 0) parts.push(days + ' d');
    if (days > 0 || hours > 0) parts.push(hours + ' h');
    parts.push(Math.floor(whole / 60) % 60 + ' min', whole % 60 + ' s');
    return parts.join(' ');
  }

  // A headless run gives the browser a turn: its progress is shown, and the run goes on after
  // the browser has handled what waits. A timer, not a message: browsers hold a timer set
  // from timer to timer a few milliseconds, and in that pause they draw the page and answer
  // scripts, which a run resumed by messages kept waiting for about a tenth of a second.
  var resumedAt = null;
  function yieldHeadless(seconds, passes, resolve) {
    var now = performance.now();
    if (resumedAt !== null) BoxelPage.longestStretch = Math.max(BoxelPage.longestStretch, now - resumedAt);
    BoxelPage.headlessSeconds = seconds;
    BoxelPage.headlessPasses = passes;
    $('progress-time').textContent = boxelTime(seconds);
    if (frameLimit >= 0) {
      $('progress-frames').textContent = '; frame ' + passes.toLocaleString('en') + ' of ' +
          frameLimit.toLocaleString('en');
      $('progress-bar').value = frameLimit > 0 ? passes / frameLimit : 1;
    }
    setTimeout(function () {
      resumedAt = performance.now();
      resolve();
    }, 0);
  }

  function runStarts(isHeadless, frames, stripes) {
    headless = isHeadless;
    stripesFirst = stripes;
    frameLimit = frames;
    if (headless) {
      setState('headless');
      $('progress').hidden = false;
      $('progress-bar').hidden = frames < 0;
    } else {
      setState('drawing');
      $('share').hidden = false;
    }
  }

  function stop() {
    if (!running || stopping) return;
    stopping = true;
    BoxelPage.stopAskedAt = performance.now();
    _boxel_stop();
    if (wake) wake();
  }

  // The program waits for a key (1: on the title, before the drawing; 2: in a pause) or goes on
  // drawing (0): the state shown, and the screen kept awake while it draws.
  function awaitsKey(waiting) {
    if (running && !headless) setState(waiting === 1 ? 'title' : waiting === 2 ? 'paused' : 'drawing');
    keepAwake(running && !waiting);
  }

  function keepAwake(wanted) {
    wantAwake = wanted;
    BoxelPage.awake = wanted;
    if (!wanted) {
      if (wakeLock) wakeLock.release().catch(function () {});
      wakeLock = null;
      return;
    }
    if (wakeLock || !navigator.wakeLock || document.visibilityState !== 'visible') return;
    navigator.wakeLock.request('screen').then(function (lock) {
      if (!wantAwake || wakeLock) {
        lock.release().catch(function () {});
        return;
      }
      wakeLock = lock;
      lock.addEventListener('release', function () { if (wakeLock === lock) wakeLock = null; });
    }, function () {});
  }

  // --- Keys and taps -------------------------------------------------------------------------

  // The layout's unshifted character on the key when it is printable ASCII, else 0 (the
  // program then takes the US character at the key's position).
  function layoutCharacter(event) {
    var c = layoutMap ? layoutMap.get(event.code) : undefined;
    if (typeof c !== 'string' || c.length !== 1) {
      c = event.key;
      if (typeof c !== 'string' || c.length !== 1) return 0;
      if (/[A-Za-z]/.test(c)) c = c.toLowerCase();
      else if (event.shiftKey) return 0;
    }
    var code = c.charCodeAt(0);
    return code >= 32 && code <= 126 ? code : 0;
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(function () {});
  }

  // Gives the program the key at `code` (a KeyboardEvent code name), `character` being the
  // layout's unshifted character there (0 when unknown); modifiers as in boxel_key_down.
  function keyToProgram(code, character, modifiers) {
    stringToUTF8(code, _boxel_key_code_buffer(), 32);
    var taken = _boxel_key_down(character, modifiers);
    if (wake) wake();
    return taken;
  }

  // A key of the bar or a tap: the key as the keyboard gives it, without modifiers.
  function enterKey(code, character) {
    startSound();
    keyToProgram(code, character ? character.charCodeAt(0) : 0, 0);
  }

  function tapped(event) {
    if (!running || headless || event.button !== 0 || !$('share-box').hidden) return;
    event.preventDefault();
    giveKeyboardToProgram();
    enterKey(tapKey.code, tapKey.character);
  }

  function keyDown(event) {
    var code = event.code || '';
    // Tab moves the focus between the picture and the page's buttons: never the program's.
    if (code === 'Tab') {
      document.body.classList.add('tabbing');
      return;
    }
    // An open dialog has the keyboard; Esc closes it.
    if (!$('share-box').hidden) {
      if (code === 'Escape') {
        event.preventDefault();
        closeShare(true);
      }
      return;
    }
    if (!running) return;
    // On the page's own buttons keys act on them; Esc gives the keyboard back to the picture.
    if (!programHasKeyboard()) {
      if (code === 'Escape') {
        event.preventDefault();
        giveKeyboardToProgram();
      }
      return;
    }
    if (headless) {
      if (code === 'Escape') {
        event.preventDefault();
        stop();
      }
      return;
    }
    if (event.altKey && !event.ctrlKey && !event.shiftKey && !event.metaKey &&
        (code === 'Enter' || code === 'NumpadEnter')) {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      return;
    }
    startSound();
    var modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
        (event.getModifierState('CapsLock') ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0) |
        (event.metaKey ? 32 : 0);
    // Combinations with Ctrl or the system key stay the browser's too (closing, reloading).
    if (keyToProgram(code, layoutCharacter(event), modifiers) && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
    }
  }

  // --- Sound ---------------------------------------------------------------------------------

  // Sound starts at once where the browser allows it, else on the first key or tap (browsers
  // let a page start sound only after the user has done something on it).
  function wantSound(wanted) {
    soundWanted = wanted;
    if (wanted) {
      startSound();
    } else if (audio) {
      audio.close();
      audio = null;
    }
  }

  // The samples come from the program, which runs on this thread: the worklet on the audio
  // thread plays what it was given and asks for the next blocks early; the page answers while
  // the program sleeps, each block rendered from the program's copy of the tones at that moment.
  function startSound() {
    if (!soundWanted) return;
    if (audio) {
      if (audio.state === 'suspended') audio.resume().catch(function () {});
      return;
    }
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio = new Context({ sampleRate: 48000 });
    } catch (e) {
      return;
    }
    var made = audio;
    audio.resume().catch(function () {});
    if (!audio.audioWorklet) return;
    audio.audioWorklet.addModule(kTonesWorklet).then(function () {
      if (audio !== made) return;
      var node = new AudioWorkletNode(made, 'boxel-tones', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: { block: kSoundBlock }
      });
      node.port.onmessage = function (event) {
        for (var blocks = event.data; blocks > 0; blocks--) feedSound(node.port);
      };
      node.connect(made.destination);
      BoxelPage.soundNode = node;
    }, function (error) { console.warn('boxel: the sound cannot start: ' + error); });
  }

  function feedSound(port) {
    var out = new Float32Array(kSoundBlock);
    var pointer = _boxel_render_tones();
    if (pointer) {
      var samples = HEAP16.subarray(pointer >> 1, (pointer >> 1) + out.length);
      for (var i = 0; i < out.length; i++) out[i] = samples[i] / 32768;
      BoxelPage.soundCallbacks++;
      for (var j = 0; j < out.length; j++) if (samples[j] !== 0) { BoxelPage.soundHeard++; break; }
      if (BoxelPage.soundLog) BoxelPage.soundLog.push(Array.from(samples));
    }
    port.postMessage(out, [out.buffer]);
  }

  // --- Sharing -------------------------------------------------------------------------------

  function takeString(pointer) {
    if (!pointer) return null;
    var text = UTF8ToString(pointer);
    _free(pointer);
    return text;
  }

  // The link that replays the session so far: its time of day, frame rate and keys (packed
  // when that makes the link shorter).
  function shareLink() {
    var parameters = takeString(_boxel_share_query(running ? 0 : 1));
    var script = takeString(_boxel_share_keys());
    if (parameters === null || script === null) return Promise.resolve(null);
    var base = window.location.origin + window.location.pathname + '?' + parameters;
    var plain = script === '' ? '' : '&keys=' + encodeScript(script);
    if (script === '' || typeof CompressionStream === 'undefined') return Promise.resolve(base + plain);
    return new Promise(function (resolve) { resolve(deflate(script)); }).then(function (packed) {
      return base + (packed.length + 7 < plain.length ? '&packed-keys=' + packed : plain);
    }, function () { return base + plain; });
  }

  // Where the system offers its share sheet (phones), the link goes there; elsewhere the page's
  // dialog shows it and copies it.
  function share() {
    shareLink().then(function (link) {
      if (link !== null && navigator.share) {
        navigator.share({ title: 'Boxel', url: link }).then(function () {}, function (error) {
          if (!error || error.name !== 'AbortError') openShare(link);  // closed by the user: done
        });
        return;
      }
      openShare(link);
    });
  }

  function openShare(link) {
    var box = $('share-box');
    if (box.hidden) window.history.pushState({ boxelSheet: 'share' }, '');
    box.hidden = false;
    if (link === null) {
      $('share-link').value = '';
      $('share-note').textContent = 'This session has more keys than a link can hold.';
      $('share-close').focus();
      return;
    }
    $('share-link').value = link;
    $('share-open').href = link;
    $('share-note').textContent = link.length + ' characters';
    $('share-link').focus();
    $('share-link').select();
    copyLink(link);
  }

  // fromPage: closed by the page (Close, Esc), which takes back the step the dialog added to
  // the history; otherwise the Back gesture took it.
  function closeShare(fromPage) {
    $('share-box').hidden = true;
    if (fromPage && window.history.state && window.history.state.boxelSheet) window.history.back();
    if (running) giveKeyboardToProgram();
    else $('share').focus({ preventScroll: true });
  }

  function copyLink(link) {
    if (!link || !navigator.clipboard) return;
    navigator.clipboard.writeText(link).then(function () {
      $('share-note').textContent = 'Copied (' + link.length + ' characters)';
    }, function () {});
  }

  // --- The end -------------------------------------------------------------------------------

  function offerScreenshot(pointer, length) {
    var bytes = HEAPU8.subarray(pointer, pointer + length);
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    var link = $('screenshot');
    link.href = 'data:image/png;base64,' + btoa(text);
    link.hidden = false;
  }

  function parameters(help) { parameterHelp = help; }

  // The panel over the picture (the page's other controls hidden behind it): what is wrong, the
  // way back to the page without parameters, and the parameters the page takes.
  function showError(heading, message) {
    $('progress').hidden = true;
    $('share-box').hidden = true;
    setState('error');
    $('error-title').textContent = heading;
    $('error-text').textContent = message;
    var list = $('error-parameters');
    list.textContent = '';
    parameterHelp.split('\n').forEach(function (line) {
      if (!line) return;
      var split = line.indexOf('  ');
      var term = document.createElement('dt'), detail = document.createElement('dd');
      term.textContent = line.substring(0, split);
      detail.textContent = line.substring(split + 2);
      list.appendChild(term);
      list.appendChild(detail);
    });
    $('error').hidden = false;
  }

  // The run ended: the last picture stays, with what can be done now (start again, save the
  // screenshot, share, full screen); the keys act on nothing and are put away.
  function finished(status) {
    running = false;
    keepAwake(false);
    wantSound(false);
    $('progress').hidden = true;
    if (BoxelPage.stopAskedAt !== null) BoxelPage.stopTook = performance.now() - BoxelPage.stopAskedAt;
    if (status === 0) {
      document.title = stopping ? 'boxel: stopped' : 'boxel: done';
      $('again').hidden = false;
      setState('ended');
      if (endNote) {
        var note = document.createElement('span');
        note.id = 'end-note';
        note.textContent = endNote;
        $('status').appendChild(document.createElement('br'));
        $('status').appendChild(note);
      }
      return;
    }
    var what = lastError || 'exit status ' + status;
    document.title = 'boxel: error: ' + what;
    showError(status === 2 ? 'Boxel cannot run with this address' : 'Boxel stopped with an error', what);
  }

  function reportError(text) {
    console.warn(text);
    if (text.indexOf('boxel: ') === 0) lastError = text.substring(7);
    // A headless run whose keys ran out on the title says which key was missing, as the
    // desktop's does; the page shows it with the end, naming its keys parameter.
    if (text.indexOf('boxel: the run ended on ') === 0) {
      endNote = text.charAt(7).toUpperCase() + text.substring(8).replace(/--keys /g, 'keys=');
    }
  }

  function aborted(what) {
    running = false;
    keepAwake(false);
    document.title = 'boxel: error: ' + what;
    showError('Boxel stopped with an error', String(what));
  }

  return {
    setUp: setUp, query: function () { return window.location.search || ''; }, showPicture: showPicture,
    lit: lit, sleep: sleep, yieldHeadless: yieldHeadless, runStarts: runStarts, awaitsKey: awaitsKey,
    wantSound: wantSound, offerScreenshot: offerScreenshot, finished: finished,
    reportError: reportError, aborted: aborted, parameters: parameters, shareLink: shareLink,
    unpackedKeys: function () { return unpacked; }, boxelTime: boxelTime,
    // Read by tests and benchmarks (longestStretch: the longest a headless run has held the
    // page's thread between turns, in milliseconds; runClocks: the program clock at the end;
    // stopTook: from the page's Stop to the run's end, in milliseconds; state: the page's
    // state). soundLog collects every sample played when a test has set the global
    // boxelSoundLog to an array before the page loaded.
    pictureShownAt: null, pictures: 0, soundCallbacks: 0, soundHeard: 0, awake: false,
    headlessSeconds: 0, headlessPasses: 0, longestStretch: 0, runClocks: null, state: 'loading',
    stopAskedAt: null, stopTook: null, soundNode: null,
    soundLog: typeof boxelSoundLog !== 'undefined' ? boxelSoundLog : null
  };
})();

Module['printErr'] = BoxelPage.reportError;
Module['onAbort'] = BoxelPage.aborted;
Module['preRun'] = [BoxelPage.setUp];
