// Keeps the page's files, so that after one visit Boxel opens without the server. Each file is
// fetched from the server when it answers (so a new build shows at once) and kept; when the
// server does not answer, the kept copy is used. The page's parameters are not part of a file.
var CACHE = 'boxel-@PROJECT_VERSION@';
var FILES = ['./', 'index.html', 'boxel.js', 'boxel.wasm', 'manifest.webmanifest',
             'boxel-48.png', 'boxel-128.png', 'boxel-256.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) { return name.indexOf('boxel-') === 0 && name !== CACHE; })
      .map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      var key = new URL(request.url);
      key.search = '';
      caches.open(CACHE).then(function (cache) { return cache.put(key.href, copy); });
    }
    return response;
  }, function () {
    return caches.match(request, { ignoreSearch: true }).then(function (kept) {
      return kept || caches.match('index.html');
    }).then(function (kept) { return kept || Response.error(); });
  }));
});
