// The page around the game: sizes the canvas, shows the loading progress, waits for the start tap (which also
// lets the browser play sound), starts the game with the page's query parameters as its options, and shows
// what went wrong when something did.
//
//   index.html?scene=Salon&lang=ko&seed=7&stage=2&test=1
//
// scene, lang, seed and stage become the game's --scene, --lang, --seed and --stage options (each value a
// separate argument); test=1 turns on the test mode (the trace on the console), whose preferences last for the
// visit only unless keep=1 keeps them in the browser's storage as a player's are (a test of what a reload
// keeps). Other parameters are ignored.
//
// window.nailsalonStatus tells a test or a curious player how it goes:
//   {state: 'loading' | 'ready' | 'running' | 'ended' | 'error', loadedBytes, totalBytes, framesDrawn,
//    firstFrameMs, workMsAvg, error}
// 'ready' means the content has loaded and the page waits for the start tap; 'ended' that the game quit.
//
// The first package (nailsalon.data) holds the fallback language's texts; the page fetches the texts of the
// player's language (texts/<code>.pack, see scripts/web_package.py) beside it, and those of another language
// when the game turns to it (Module.nailsalonLocale), then tells the game they are in. The build's manifest
// (nailsalon-build.js) lists the packs; the service worker (sw.js) keeps the build for the next visit.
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
  var kLocaleKey = 'nailsalon.locale'; // the language the game showed last, to fetch first next time
  var build = window.nailsalonBuild || { fallback: '', texts: [] };
  var texts = {}; // code -> the promise of its pack's files
  var textsIn = {}; // code -> true once its files are in the content folder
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

  // A phone in full screen asks for landscape, which the game is laid out for. Browsers grant the lock only in
  // full screen (after the player's gesture that asked for it), and many refuse it anyway: a refusal changes
  // nothing, so it is not reported.
  function isPhone() {
    return Boolean(window.matchMedia && window.matchMedia('(hover: none) and (pointer: coarse)').matches);
  }

  function lockLandscape() {
    var orientation = window.screen && window.screen.orientation;
    if (!orientation || typeof orientation.lock !== 'function' || !isPhone()) return;
    try {
      Promise.resolve(orientation.lock('landscape')).catch(function () {});
    } catch (e) {
      // Thrown rather than rejected by older browsers: the same refusal.
    }
  }

  function unlockOrientation() {
    var orientation = window.screen && window.screen.orientation;
    if (!orientation || typeof orientation.unlock !== 'function') return;
    try {
      orientation.unlock();
    } catch (e) {
      // Nothing was locked.
    }
  }

  function followFullscreen() {
    var changed = function () {
      if (document.fullscreenElement || document.webkitFullscreenElement) lockLandscape();
      else unlockOrientation();
    };
    document.addEventListener('fullscreenchange', changed);
    document.addEventListener('webkitfullscreenchange', changed);
  }

  // The game's stderr is its log: "[frame N] info|warning|error SOURCE: MESSAGE". Each line goes to the
  // console at its own level; anything else there (the runtime's own complaints) is a warning.
  var kLogLine = /^(?:\[frame \d+\] )?(info|warning|error) /;
  function printError(text) {
    var level = kLogLine.exec(text);
    if (level && level[1] === 'info') console.log(text);
    else if (level && level[1] === 'error') console.error(text);
    else console.warn(text);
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
    if (query.get('keep') === '1') args.push('--keep-prefs');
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

  // The pack of `code`'s texts: [{path, bytes}] (a length, a JSON index, then the files' bytes).
  function fetchTexts(code) {
    if (!texts[code]) {
      texts[code] = fetch('texts/' + encodeURIComponent(code) + '.pack')
        .then(function (response) {
          if (!response.ok) throw new Error('HTTP ' + response.status);
          return response.arrayBuffer();
        })
        .then(function (buffer) {
          var length = new DataView(buffer).getUint32(0, true);
          var index = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, length)));
          var offset = 4 + length;
          return index.files.map(function (file) {
            var bytes = new Uint8Array(buffer, offset, file.size);
            offset += file.size;
            return { path: file.path, bytes: bytes };
          });
        })
        .catch(function (e) {
          delete texts[code]; // asked again on the next change of language
          throw new Error('the texts of ' + code + ' could not be fetched (' + (e && e.message ? e.message : e) + ')');
        });
    }
    return texts[code];
  }

  function writeTexts(files) {
    files.forEach(function (file) {
      var full = '/assets/' + file.path;
      game.FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
      game.FS.writeFile(full, file.bytes);
    });
  }

  // The pack the player's language needs, as the game will choose it: the page's lang parameter, else the
  // language shown last time, else the browser's languages; "" when the first package has it.
  function firstLocale() {
    var wanted = [];
    var query = new URLSearchParams(window.location.search);
    if (query.has('lang')) {
      wanted.push(query.get('lang'));
    } else {
      try {
        if (window.localStorage.getItem(kLocaleKey)) wanted.push(window.localStorage.getItem(kLocaleKey));
      } catch (e) {
        // Storage may be refused (private modes); the browser's languages still tell.
      }
      wanted = wanted.concat(navigator.languages || [navigator.language || '']);
    }
    for (var i = 0; i < wanted.length; ++i) {
      var code = packFor(wanted[i]);
      if (code !== null) return code;
    }
    return '';
  }

  // The pack code for a language tag ("pt-BR" -> "pt", "zh-TW" -> "zh-hant"); "" for the fallback's, null
  // for a language the game does not have.
  function packFor(tag) {
    var parts = String(tag || '').toLowerCase().replace(/_/g, '-').split('-');
    var code = parts[0];
    if (code === 'zh') {
      var rest = parts.slice(1);
      if (rest.indexOf('hant') >= 0 || rest.some(function (p) { return ['tw', 'hk', 'mo'].indexOf(p) >= 0; })) {
        code = 'zh-hant';
      } else if (rest.indexOf('hans') >= 0 || rest.some(function (p) { return ['cn', 'sg'].indexOf(p) >= 0; })) {
        code = 'zh-hans';
      } else {
        return null;
      }
    }
    if (code === build.fallback) return '';
    return build.texts.indexOf(code) >= 0 ? code : null;
  }

  // The game shows `code` now: fetch its texts when the first package left them out.
  function localeShown(code) {
    try {
      window.localStorage.setItem(kLocaleKey, code);
    } catch (e) {
      // Not remembered: the next visit guesses from the browser's languages.
    }
    if (build.texts.indexOf(code) < 0 || textsIn[code]) return;
    fetchTexts(code)
      .then(function (files) {
        if (textsIn[code] || !game) return;
        writeTexts(files);
        textsIn[code] = true;
        game.ccall('nailsalon_texts_arrived', null, ['string'], [code]);
      })
      .catch(function (e) {
        // The fallback's texts stay on screen; the next change of language asks again.
        console.warn('nailsalon: ' + e.message);
      });
  }

  function keepForNextVisit() {
    if (!('serviceWorker' in navigator) || !window.nailsalonBuild) return;
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      // Without it the browser's own cache still serves a revisit in the same session.
      console.warn('nailsalon: no service worker (' + (e && e.message ? e.message : e) + ')');
    });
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
    followFullscreen();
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

    var first = firstLocale();
    var firstTexts = first ? fetchTexts(first) : Promise.resolve(null);
    var loaded = window
      .createNailSalon({
        canvas: canvas,
        print: function (text) {
          console.log(text);
        },
        printErr: printError,
        setStatus: loaderStatus,
        onAbort: function (what) {
          fail('the game stopped: ' + what);
        },
        nailsalonError: fail,
        nailsalonEnded: function () {
          show('ended');
        },
        nailsalonLocale: localeShown,
      });
    Promise.all([loaded, firstTexts])
      .then(function (both) {
        var instance = both[0];
        game = instance;
        if (both[1]) {
          writeTexts(both[1]);
          textsIn[first] = true;
        }
        if (status.totalBytes > 0) progress(status.totalBytes, status.totalBytes);
        if (status.state === 'error') return;
        status.state = 'ready';
        show('start');
        element('start').focus();
        keepForNextVisit();
      })
      .catch(function (e) {
        fail('the game could not load: ' + (e && e.message ? e.message : e));
      });
  }

  window.nailsalonPage = { boot: boot, fail: fail };
})();
