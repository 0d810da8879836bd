// The page's side of the browser host: the canvas, the keyboard, the sound, the title and the
// screenshot link. Placed before the program's loader; the program calls in through
// BoxelPage, the page calls the program's exported entry points.
var BoxelPage = (function () {
  var width = 320, height = 200;
  var canvas = null, context = null, image = null;
  var wake = null;            // ends the program's current sleep early: a key came
  var running = false;        // the program is running and reads keys
  var soundWanted = false;    // the run plays its tones (not headless, not mute)
  var audio = null;           // the AudioContext, made on the first key as browsers require
  var layoutMap = null;       // the keyboard layout's unshifted characters, where known
  var lastError = '';         // the program's last line on standard error

  function setUp() {
    canvas = document.getElementById('screen');
    context = canvas.getContext('2d', { alpha: false });
    image = context.createImageData(width, height);
    if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
      navigator.keyboard.getLayoutMap().then(function (map) { layoutMap = map; }, function () {});
    }
    document.addEventListener('keydown', keyDown);
    running = true;
  }

  // The picture's pixels, of which the rectangle x, y, w, h changed since the last one.
  function showPicture(pointer, lit, x, y, w, h) {
    image.data.set(HEAPU8.subarray(pointer, pointer + width * height * 4));
    context.putImageData(image, 0, 0, x, y, w, h);
    if (lit && BoxelPage.pictureShownAt === null) BoxelPage.pictureShownAt = performance.now();
    BoxelPage.pictures++;
  }

  // The program sleeps until a key comes or the time is up; a negative time waits for a key.
  function sleep(milliseconds, resolve) {
    var timer = 0;
    function done() {
      if (wake === done) wake = null;
      clearTimeout(timer);
      resolve();
    }
    wake = done;
    if (milliseconds >= 0) timer = setTimeout(done, milliseconds);
  }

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
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  }

  function keyDown(event) {
    if (!running) return;
    var code = event.code || '';
    if (event.altKey && !event.ctrlKey && !event.shiftKey && !event.metaKey &&
        (code === 'Enter' || code === 'NumpadEnter')) {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      return;
    }
    startSound();
    stringToUTF8(code, _boxel_key_code_buffer(), 32);
    var modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
        (event.getModifierState('CapsLock') ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0) |
        (event.metaKey ? 32 : 0);
    // Combinations with Ctrl or the system key stay the browser's too (closing, reloading).
    if (_boxel_key_down(layoutCharacter(event), modifiers) && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
    }
    if (wake) wake();
  }

  // Sound starts at once where the browser allows it, else on the first key (browsers let a
  // page start sound only after the user has done something on it).
  function wantSound(wanted) {
    soundWanted = wanted;
    if (wanted) {
      startSound();
    } else if (audio) {
      audio.close();
      audio = null;
    }
  }

  // The samples come from the program, which runs on this thread: the callback asks for them
  // while the program sleeps.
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
    var node = audio.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = function (event) {
      var out = event.outputBuffer.getChannelData(0);
      var pointer = _boxel_render_tones();
      if (!pointer) {
        out.fill(0);
        return;
      }
      var samples = HEAP16.subarray(pointer >> 1, (pointer >> 1) + out.length);
      for (var i = 0; i < out.length; i++) out[i] = samples[i] / 32768;
      BoxelPage.soundCallbacks++;
      for (var j = 0; j < out.length; j++) if (samples[j] !== 0) { BoxelPage.soundHeard++; break; }
      if (BoxelPage.soundLog) BoxelPage.soundLog.push(Array.from(samples));
    };
    node.connect(audio.destination);
    audio.resume().catch(function () {});
  }

  function offerScreenshot(pointer, length) {
    var bytes = HEAPU8.subarray(pointer, pointer + length);
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    var link = document.getElementById('screenshot');
    link.href = 'data:image/png;base64,' + btoa(text);
    link.hidden = false;
  }

  function tell(title, message) {
    document.title = title;
    var line = document.getElementById('message');
    if (message) {
      line.textContent = message;
      line.hidden = false;
    }
  }

  function finished(status) {
    running = false;
    wantSound(false);
    if (status === 0) tell('boxel: done');
    else tell('boxel: error: ' + (lastError || 'exit status ' + status), lastError);
  }

  function reportError(text) {
    console.warn(text);
    if (text.indexOf('boxel: ') === 0) lastError = text.substring(7);
  }

  function aborted(what) {
    running = false;
    tell('boxel: error: ' + what, String(what));
  }

  return {
    setUp: setUp, showPicture: showPicture, sleep: sleep,
    wantSound: wantSound, offerScreenshot: offerScreenshot, finished: finished,
    reportError: reportError, aborted: aborted,
    // Read by tests and benchmarks. soundLog collects every sample played when a test has set
    // the global boxelSoundLog to an array before the page loaded.
    pictureShownAt: null, pictures: 0, soundCallbacks: 0, soundHeard: 0,
    soundLog: typeof boxelSoundLog !== 'undefined' ? boxelSoundLog : null
  };
})();

Module['printErr'] = BoxelPage.reportError;
Module['onAbort'] = BoxelPage.aborted;
Module['preRun'] = [BoxelPage.setUp];
