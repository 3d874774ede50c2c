// The browser's side of the game's services, as an Emscripten JS library (linked with
// --js-library web_services.js -lidbfs.js). The C++ side is in web_opener.cpp, web_file_system.cpp,
// web_user_folders.cpp and web_services.cpp.
//
// - Saved data: the user's data folder (preferences) is an IndexedDB-backed folder. It is read into the page's
//   file system before main() runs (a run dependency of the module), and written back after every finished
//   write; writes that land while a sync runs are written by one more sync after it.
// - Links open in a new tab with noopener; a file is offered as a download (a Blob and a link with
//   `download`); sharing goes through navigator.share with the files when navigator.canShare accepts them,
//   else the files are downloaded, each under the name the game gave it (the photo's album name).
// - Module.nailsalonResumeAudio(): resumes the Web Audio context of the game's sound device; the page calls it
//   from its start gesture (browsers start the context suspended). Returns a promise.
//
// Failures found later (a sync, a share) are logged through the engine's log (nailsalon_web_report).

var LibraryNailsalonServices = {
  // Where the user's data lives; the same folder web_user_folders.cpp names.
  $NailsalonStorage__deps: ['$FS', '$IDBFS', '$NailsalonReport'],
  $NailsalonStorage__postset: 'addOnPreRun(NailsalonStorage.mount);' +
                              'Module["nailsalonResumeAudio"] = NailsalonStorage.resumeAudio;',
  $NailsalonStorage: {
    folder: '/home/web_user/.local/share/nailsalon',
    problem: '',
    syncing: false,
    again: false,

    mount: function() {
      var folder = NailsalonStorage.folder;
      try {
        FS.mkdirTree(folder);
        FS.mount(IDBFS, {}, folder);
      } catch (e) {
        NailsalonStorage.problem = 'cannot mount the browser storage at ' + folder + ': ' + e;
        return;
      }
      addRunDependency('nailsalon-storage');
      var loaded = NailsalonStorage.once(function(error) {
        if (error) {
          // No IndexedDB (a private window, a blocked origin): the folder works for this visit only.
          NailsalonStorage.problem = 'cannot read the saved data from the browser storage (' +
                                     NailsalonStorage.describe(error) + ')';
        }
        removeRunDependency('nailsalon-storage');
      });
      try {
        FS.syncfs(true, loaded);
      } catch (e) {
        loaded(e);
      }
    },

    // Emscripten's IDBFS never calls back when IndexedDB fails a transaction (it reads the error from the
    // wrong object), so every sync also ends after this long, as a failure. A load that answers later still
    // fills the folder, but the game has started without it by then.
    timeoutMs: 10000,

    // `callback(error)` for the first of: the sync's own answer, or the time running out.
    once: function(callback) {
      var answered = false;
      var timer = setTimeout(function() {
        if (answered) return;
        answered = true;
        callback(new Error('the browser storage did not answer within ' + NailsalonStorage.timeoutMs / 1000 + ' s'));
      }, NailsalonStorage.timeoutMs);
      return function(error) {
        if (answered) return;
        answered = true;
        clearTimeout(timer);
        callback(error);
      };
    },

    describe: function(error) {
      if (!error) return 'unknown error';
      if (error.message) return error.message;
      if (typeof error.errno === 'number') return 'errno ' + error.errno;
      return String(error);
    },

    // Writes the folder back to IndexedDB; one sync at a time, one more after it for writes made meanwhile.
    persist: function() {
      if (NailsalonStorage.syncing) {
        NailsalonStorage.again = true;
        return;
      }
      NailsalonStorage.syncing = true;
      NailsalonStorage.again = false;
      var finished = NailsalonStorage.once(function(error) {
        NailsalonStorage.syncing = false;
        if (error) {
          NailsalonReport.report(2, 'file', 'cannot write the saved data to the browser storage (' +
                                 NailsalonStorage.describe(error) +
                                 '); the change is kept for this visit only');
        }
        if (NailsalonStorage.again) NailsalonStorage.persist();
      });
      try {
        FS.syncfs(false, finished);
      } catch (e) {
        // The storage can refuse at once too (a database that cannot even start a transaction).
        finished(e);
      }
    },

    resumeAudio: function() {
      var waits = [];
      if (typeof AL !== 'undefined' && AL.contexts) {
        for (var id in AL.contexts) {
          var context = AL.contexts[id];
          if (context && context.audioCtx && context.audioCtx.state === 'suspended')
            waits.push(context.audioCtx.resume());
        }
      }
      return Promise.all(waits);
    },
  },

  // Calls the engine's log from JavaScript (web_services.cpp).
  $NailsalonReport: {
    report: function(level, source, message) {
      var top = stackSave();
      try {
        var sourceBytes = lengthBytesUTF8(source) + 1;
        var sourcePtr = stackAlloc(sourceBytes);
        stringToUTF8(source, sourcePtr, sourceBytes);
        var messageBytes = lengthBytesUTF8(message) + 1;
        var messagePtr = stackAlloc(messageBytes);
        stringToUTF8(message, messagePtr, messageBytes);
        _nailsalon_web_report(level, sourcePtr, messagePtr);
      } catch (e) {
        // The engine has gone (the run ended): the console is all that is left.
        console.error('nailsalon: ' + source + ': ' + message);
      } finally {
        stackRestore(top);
      }
    },
  },

  $NailsalonFiles__deps: ['$FS', '$NailsalonReport'],
  $NailsalonFiles: {
    baseName: function(path) {
      return path.substring(path.lastIndexOf('/') + 1);
    },
    type: function(path) {
      var lower = path.toLowerCase();
      if (lower.endsWith('.png')) return 'image/png';
      if (lower.endsWith('.json')) return 'application/json';
      return 'application/octet-stream';
    },
    // A download of the file's bytes as they are now, named `name` (else after the file); throws when the file
    // cannot be read.
    download: function(path, name) {
      var bytes = FS.readFile(path);
      var blob = new Blob([bytes], {type: NailsalonFiles.type(path)});
      var url = URL.createObjectURL(blob);
      var link = document.createElement('a');
      link.href = url;
      link.download = name || NailsalonFiles.baseName(path);
      link.rel = 'noopener';
      link.style.display = 'none';
      document.body.appendChild(link);
      link.click();
      document.body.removeChild(link);
      // The download has its own copy once it started; give slow browsers a minute.
      setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
    },
  },

  nailsalon_web_open_link__deps: ['$NailsalonReport'],
  nailsalon_web_open_link: function(url) {
    // noopener: the new page gets no handle on the game's window (window.open then returns null).
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },

  nailsalon_web_persist__deps: ['$NailsalonStorage'],
  nailsalon_web_persist: function(folder) {
    var path = UTF8ToString(folder).replace(/\/+$/, '');
    var root = NailsalonStorage.folder;
    if (path === root || path.startsWith(root + '/')) NailsalonStorage.persist();
  },

  // Copies the storage's load problem ("" when none) into `out` (`size` bytes); returns its length in bytes.
  nailsalon_web_storage_problem__deps: ['$NailsalonStorage'],
  nailsalon_web_storage_problem: function(out, size) {
    return stringToUTF8(NailsalonStorage.problem, out, size);
  },

  // 1 when the download started, 0 when the file could not be read. With `release`, the page's copy is emptied
  // once the download holds its own (a failure to do so is only logged): its name stays taken, so later photos
  // are numbered as on the desktop.
  nailsalon_web_download__deps: ['$FS', '$NailsalonFiles', '$NailsalonReport'],
  nailsalon_web_download: function(path, release) {
    var file = UTF8ToString(path);
    try {
      NailsalonFiles.download(file);
    } catch (e) {
      return 0;
    }
    if (release) {
      try {
        FS.truncate(file, 0);
      } catch (e) {
        NailsalonReport.report(1, 'gallery', 'cannot empty the page\'s copy of ' + file + ': ' + e);
      }
    }
    return 1;
  },

  // `lines`: the files, one a line: the path, then a tab and the name the receiver sees when it has one. The
  // outcome comes later, through the log.
  nailsalon_web_share__deps: ['$NailsalonFiles', '$NailsalonReport'],
  nailsalon_web_share: function(lines, subject, text) {
    var list = UTF8ToString(lines).split('\n').filter(function(l) { return l.length > 0; }).map(function(l) {
      var tab = l.indexOf('\t');
      var path = tab < 0 ? l : l.substring(0, tab);
      return {path: path, name: tab < 0 ? NailsalonFiles.baseName(path) : l.substring(tab + 1)};
    });
    var names = list.map(function(f) { return f.name; }).join(', ');
    var title = UTF8ToString(subject);
    var body = UTF8ToString(text);
    var downloadAll = function(why) {
      NailsalonReport.report(1, 'share', why + '; downloading ' + names + ' instead');
      list.forEach(function(f) {
        try {
          NailsalonFiles.download(f.path, f.name);
        } catch (e) {
          NailsalonReport.report(2, 'share', 'cannot download \'' + f.path + '\': ' + e);
        }
      });
    };
    var files;
    try {
      files = list.map(function(f) {
        return new File([FS.readFile(f.path)], f.name, {type: NailsalonFiles.type(f.path)});
      });
    } catch (e) {
      NailsalonReport.report(2, 'share', 'cannot read the files to share: ' + e);
      return;
    }
    if (typeof navigator.share !== 'function' || typeof navigator.canShare !== 'function' ||
        !navigator.canShare({files: files})) {
      downloadAll('this browser cannot share files (no Web Share API for files)');
      return;
    }
    var data = {files: files};
    if (title) data.title = title;
    if (body) data.text = body;
    navigator.share(data).then(function() {
      NailsalonReport.report(0, 'share', 'shared ' + names);
    }, function(error) {
      if (error && error.name === 'AbortError') {
        NailsalonReport.report(0, 'share', 'the share sheet was closed without sharing');
      } else {
        downloadAll('the browser refused to share (' + (error && error.name ? error.name + ': ' : '') +
                    (error && error.message ? error.message : String(error)) + ')');
      }
    });
  },
};

mergeInto(LibraryManager.library, LibraryNailsalonServices);
