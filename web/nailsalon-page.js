// The page around the game: sizes the canvas, shows the loading progress, waits for the start tap (which also
// lets the browser play sound), starts the game with the page's query parameters as its options, and shows
// what went wrong when something did.
//
//   index.html?scene=Salon&lang=ko&seed=7&stage=2&test=1
//
// scene, lang, seed and stage become the game's --scene, --lang, --seed and --stage options (each value a
// separate argument); test=1 turns on the test mode (the trace on the console). Other parameters are ignored.
//
// window.nailsalonStatus tells a test or a curious player how it goes:
//   {state: 'loading' | 'ready' | 'running' | 'ended' | 'error', loadedBytes, totalBytes, framesDrawn,
//    firstFrameMs, workMsAvg, error}
// 'ready' means the content has loaded and the page waits for the start tap; 'ended' that the game quit.
(function () {
  'use strict';

  var status = {
    state: 'loading',
    loadedBytes: 0,
    totalBytes: 0,
    framesDrawn: 0,
    firstFrameMs: null,
    workMsAvg: null,
    error: null,
  };
  window.nailsalonStatus = status;

  var kOptions = ['scene', 'lang', 'seed', 'stage'];
  var game = null;
  var canvas = null;
  var audioContexts = [];

  function element(id) {
    return document.getElementById(id);
  }

  function show(id) {
    ['loading', 'start', 'ended', 'error'].forEach(function (panel) {
      element(panel).hidden = panel !== id;
    });
  }

  // Browsers start sound only after a gesture; every context the game makes is remembered so that the start
  // tap, and any later tap, can wake it.
  function rememberAudioContexts() {
    ['AudioContext', 'webkitAudioContext'].forEach(function (name) {
      var Original = window[name];
      if (!Original) return;
      var Remembered = function (options) {
        var context = options === undefined ? new Original() : new Original(options);
        audioContexts.push(context);
        return context;
      };
      Remembered.prototype = Original.prototype;
      window[name] = Remembered;
    });
  }

  function resumeAudio() {
    if (document.hidden) return;
    // The sound device's own way first (see web_services.js), then every context the page has seen.
    if (game && typeof game.nailsalonResumeAudio === 'function') {
      Promise.resolve()
        .then(function () {
          return game.nailsalonResumeAudio();
        })
        .catch(function () {});
    }
    audioContexts.forEach(function (context) {
      if (context.state === 'suspended') context.resume().catch(function () {});
    });
  }

  function suspendAudio() {
    audioContexts.forEach(function (context) {
      if (context.state === 'running') context.suspend().catch(function () {});
    });
  }

  // Hidden or out of focus, the sound waits where it is (the game holds its time the same way).
  function pauseAudioWhileHidden() {
    document.addEventListener('visibilitychange', function () {
      if (document.hidden) suspendAudio();
      else resumeAudio();
    });
    window.addEventListener('blur', suspendAudio);
    window.addEventListener('focus', resumeAudio);
    ['touchend', 'mousedown', 'keydown'].forEach(function (type) {
      document.addEventListener(type, resumeAudio, { capture: true, passive: true });
    });
  }

  // The drawing buffer is the canvas's CSS size in device pixels; the game sees a change of it as a resize.
  function fitCanvas() {
    var rect = canvas.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    var width = Math.max(1, Math.round(rect.width * ratio));
    var height = Math.max(1, Math.round(rect.height * ratio));
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
  }

  function followViewport() {
    window.addEventListener('resize', fitCanvas);
    window.addEventListener('orientationchange', function () {
      // Some phones report the new size only after the turn has finished.
      fitCanvas();
      setTimeout(fitCanvas, 250);
    });
    if (window.visualViewport) window.visualViewport.addEventListener('resize', fitCanvas);
    // The pixel ratio changes with the browser's zoom or a move to another screen.
    var watchRatio = function () {
      var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      var changed = function () {
        fitCanvas();
        watchRatio();
      };
      if (query.addEventListener) query.addEventListener('change', changed, { once: true });
    };
    if (window.matchMedia) watchRatio();
  }

  function gameArguments() {
    var query = new URLSearchParams(window.location.search);
    var args = [];
    kOptions.forEach(function (name) {
      if (query.has(name)) args.push('--' + name, query.get(name));
    });
    if (query.get('test') === '1') args.push('--test');
    return args;
  }

  function fail(message) {
    var text = String(message || 'unknown error').trim();
    status.state = 'error';
    status.error = text;
    element('error-text').textContent = text;
    show('error');
    console.error('nailsalon: ' + text);
  }

  function progress(loaded, total) {
    status.loadedBytes = loaded;
    status.totalBytes = total;
    var percent = total > 0 ? Math.min(100, Math.round((loaded / total) * 100)) : 0;
    element('progress-fill').style.width = percent + '%';
    element('progress').setAttribute('aria-valuenow', String(percent));
    var megabytes = function (bytes) {
      return (bytes / 1048576).toFixed(1);
    };
    element('progress-text').textContent =
      total > 0 ? 'Loading… ' + megabytes(loaded) + ' / ' + megabytes(total) + ' MB' : 'Loading…';
  }

  // Emscripten reports the content's download as "Downloading data... (loaded/total)".
  function loaderStatus(text) {
    var numbers = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
    if (numbers) progress(Number(numbers[1]), Number(numbers[2]));
  }

  function start() {
    if (status.state !== 'ready') return;
    show(null);
    status.state = 'running';
    canvas.focus();
    fitCanvas();
    try {
      // The game's audio opens inside this tap, which lets it play.
      game.callMain(gameArguments());
      resumeAudio();
    } catch (e) {
      if (e && e.name === 'ExitStatus') {
        if (e.status !== 0 && status.state !== 'error') fail('the game stopped with status ' + e.status);
      } else {
        fail(e && e.message ? e.message : e);
      }
    }
  }

  // A script error nobody caught (the content's download failing, a broken browser feature) stops the game
  // as surely as its own errors: say so rather than wait forever.
  function watchUncaught() {
    window.addEventListener('error', function (e) {
      if (status.state !== 'error' && status.state !== 'ended') fail(e.message || 'a script error');
    });
    window.addEventListener('unhandledrejection', function (e) {
      var reason = e.reason && e.reason.message ? e.reason.message : e.reason;
      if (status.state !== 'error' && status.state !== 'ended') fail(reason || 'a failed promise');
    });
  }

  function boot() {
    watchUncaught();
    canvas = element('screen');
    if (typeof window.createNailSalon !== 'function') {
      if (status.state !== 'error') fail('nailsalon.js could not be loaded');
      return;
    }
    rememberAudioContexts();
    pauseAudioWhileHidden();
    fitCanvas();
    followViewport();
    canvas.addEventListener('contextmenu', function (e) {
      e.preventDefault();
    });
    canvas.addEventListener('webglcontextlost', function (e) {
      e.preventDefault();
      fail('the browser took the graphics away (WebGL context lost): reload the page to play on');
    });
    element('start').addEventListener('click', start);
    element('again').addEventListener('click', function () {
      window.location.reload();
    });
    show('loading');
    progress(0, 0);

    window
      .createNailSalon({
        canvas: canvas,
        print: function (text) {
          console.log(text);
        },
        printErr: function (text) {
          console.warn(text);
        },
        setStatus: loaderStatus,
        onAbort: function (what) {
          fail('the game stopped: ' + what);
        },
        nailsalonError: fail,
        nailsalonEnded: function () {
          show('ended');
        },
      })
      .then(function (instance) {
        game = instance;
        if (status.totalBytes > 0) progress(status.totalBytes, status.totalBytes);
        if (status.state === 'error') return;
        status.state = 'ready';
        show('start');
        element('start').focus();
      })
      .catch(function (e) {
        fail('the game could not load: ' + (e && e.message ? e.message : e));
      });
  }

  window.nailsalonPage = { boot: boot, fail: fail };
})();
