// The service worker: keeps this build of the game in the browser's cache storage, so a later visit (a fresh
// tab too) starts without the network. The manifest nailsalon-build.js (written by scripts/web_package.py)
// names the build's files and its version; a new build changes it, which makes the browser install this
// worker anew with a cache of the new version and drop the old one.
//
// The files every visit needs are fetched when the worker installs (from the browser's HTTP cache, which the
// first visit has just filled); a language's texts are kept when the page first asks for them. What the
// manifest does not name goes to the network as if there were no worker.
'use strict';

importScripts('nailsalon-build.js');

var build = self.nailsalonBuild;
var cacheName = 'nailsalon-' + build.version;
var kEveryVisit = ['index.html', 'nailsalon-build.js', 'nailsalon-page.js', 'nailsalon-page.css', 'nailsalon.js',
  'nailsalon.wasm', 'nailsalon.data'];
var scope = new URL(self.registration.scope);

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches
      .open(cacheName)
      .then(function (cache) {
        return cache.addAll(kEveryVisit.filter(function (f) {
          return build.files.indexOf(f) >= 0;
        }));
      })
      .then(function () {
        return self.skipWaiting();
      }),
  );
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches
      .keys()
      .then(function (names) {
        return Promise.all(names.map(function (name) {
          return name.indexOf('nailsalon-') === 0 && name !== cacheName ? caches.delete(name) : null;
        }));
      })
      .then(function () {
        return self.clients.claim();
      }),
  );
});

// The build's file a request asks for ("index.html" for the folder itself), or null.
function buildFile(request) {
  if (request.method !== 'GET') return null;
  var url = new URL(request.url);
  if (url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return null;
  var file = decodeURIComponent(url.pathname.slice(scope.pathname.length)) || 'index.html';
  return build.files.indexOf(file) >= 0 ? file : null;
}

self.addEventListener('fetch', function (event) {
  var file = buildFile(event.request);
  if (!file) return;
  event.respondWith(
    caches.open(cacheName).then(function (cache) {
      // The page's options are in its query; the file is the same.
      return cache.match(file).then(function (kept) {
        if (kept) return kept;
        return fetch(event.request).then(function (response) {
          if (response.ok && !new URL(event.request.url).search) cache.put(file, response.clone());
          return response;
        });
      });
    }),
  );
});
