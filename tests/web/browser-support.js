// What the browser tests share: a rummy-server of their own on a free loopback port serving a folder of
// pages, and Debian's chromium driven by playwright-core (no browser download).

'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
// The driver comes from npm (npm ci in this folder; scripts/install-deps runs it).
const { chromium } = require('playwright-core');

function findChromium() {
  if (process.env.RUMMY_CHROMIUM) return process.env.RUMMY_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch (e) {
      // try the next name
    }
  }
  throw new Error('no chromium on PATH (set RUMMY_CHROMIUM)');
}

// rummy-server with a fresh data folder, serving `webRoot` at /play/; resolves to { url, stop() }.
function startServer(binary, webRoot) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'rummy-web-data-'));
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ['--listen', '127.0.0.1:0', '--data', dataDir, '--web-root', webRoot],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    const timer = setTimeout(() => reject(new Error('rummy-server did not start: ' + log)), 15000);
    child.stderr.on('data', (chunk) => {
      log += chunk;
      const port = /listening on 127\.0\.0\.1:(\d+)/.exec(log);
      if (port) {
        clearTimeout(timer);
        resolve({
          url: 'http://127.0.0.1:' + port[1],
          stop() {
            child.kill('SIGTERM');
            fs.rmSync(dataDir, { recursive: true, force: true });
          },
        });
      }
    });
    child.on('exit', (code) => reject(new Error('rummy-server exited with ' + code + ': ' + log)));
  });
}

function launchChromium() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findChromium(), headless: true, args, timeout: 30000 });
}

module.exports = { startServer, launchChromium };
