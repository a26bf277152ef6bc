// A static server for the browser tests: serves build/site on 127.0.0.1 with
// the host's content policy, resolving each request by its path alone (the
// cache-busting query is ignored). Run directly, it prints its address.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const SITE = path.resolve(__dirname, '../../build/site');

const POLICY = [
  "default-src 'self'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "style-src 'self'",
  "img-src 'self' data: blob:",
  "font-src 'self'",
  'connect-src ipc: http://ipc.localhost',
  "worker-src 'self' blob:",
  "frame-ancestors 'none'",
  "base-uri 'none'",
  "form-action 'none'",
  "object-src 'none'",
].join('; ');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.webmanifest': 'application/manifest+json',
};

function resolve(urlPath) {
  let p;
  try {
    p = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch (e) {
    return null;
  }
  if (p.endsWith('/')) p += 'index.html';
  const full = path.resolve(SITE, '.' + p);
  if (full !== SITE && !full.startsWith(SITE + path.sep)) return null;
  return full;
}

function start(port) {
  const server = http.createServer((req, res) => {
    const file = resolve(req.url || '/');
    res.setHeader('Content-Security-Policy', POLICY);
    res.setHeader('Cache-Control', 'no-store');
    if (!file || req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(404).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found');
        return;
      }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Content-Length': data.length });
      res.end(req.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port || 0, '127.0.0.1', () => ok({ server, url: 'http://127.0.0.1:' + server.address().port }));
  });
}

module.exports = { start, POLICY, SITE };

if (require.main === module) {
  start(+process.argv[2] || 0).then(({ url }) => console.log(url + '/app/'));
}
