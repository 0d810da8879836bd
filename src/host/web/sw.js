// Keeps the page's files, so that after one visit Boxel opens without the server, and never
// mixes two builds. The build writes in its name and its files (scripts/stage-web-site.sh):
// the script, the program and the sound's worklet carry the build's content hash in their
// names, so a name always means the same bytes and the page (index.html) names exactly its
// own build's files. The page and the other files are asked of the server every time, past
// the browser's HTTP cache (which may hold an old copy for a day), so a new build shows on the
// next load; the kept copy is used when the server does not answer. The page's parameters
// are not part of a file.
var BUILD = '@BUILD@';
var CACHE = 'boxel-' + BUILD;
var FILES = [@FILES@];
var NAMED_BY_BUILD = /-[0-9a-f]{12}\.(js|wasm)$/;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) { return name.indexOf('boxel-') === 0 && name !== CACHE; })
      .map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

function keep(key, response) {
  if (!response.ok) return;
  var copy = response.clone();
  caches.open(CACHE).then(function (cache) { return cache.put(key, copy); });
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  url.search = '';
  var key = url.href;
  if (NAMED_BY_BUILD.test(url.pathname)) {
    // Never changes: the kept copy, else the server's.
    event.respondWith(caches.match(key).then(function (kept) {
      return kept || fetch(request).then(function (response) {
        keep(key, response);
        return response;
      });
    }));
    return;
  }
  event.respondWith(fetch(new Request(request, { cache: 'no-store' })).then(function (response) {
    keep(key, response);
    return response;
  }, function () {
    return caches.match(key).then(function (kept) {
      return kept || (request.mode === 'navigate' ? caches.match(new URL('index.html', self.location).href) : null);
    }).then(function (kept) { return kept || Response.error(); });
  }));
});
