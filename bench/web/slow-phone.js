// The page on a slow phone: Debian's chromium (playwright-core) as a phone in landscape (844 x 390 CSS px,
// pixel ratio 3) on a slow 4G link (150 ms latency, 1.6 Mbit/s down, 750 kbit/s up) with its CPU slowed
// four times, through the DevTools protocol; a real rummy-server on a free loopback port serves /play/.
// Prints, for a few fresh visits (no cache), the time from navigation to the title's first frame (goal
// <= 3 s), and for the deal of the first round (CPU x4, and x8 where the page must lower its canvas's
// resolution) the frames per second the page showed (goal 60), the frame times and the canvas's backing
// resolution at its end.
//
//   node bench/web/slow-phone.js [--runs N]      (after `cmake --build --preset web` and the default
//                                                 build's rummy-server; npm ci in tests/web)
// RUMMY_SERVER_BINARY and RUMMY_WEB_ROOT override where the server and the page are taken from.

'use strict';

const path = require('node:path');
const root = path.join(__dirname, '..', '..');
const { startServer, launchChromium, inspect, waitFor, waitForFirstFrame, handCount } =
  require(path.join(root, 'tests', 'web', 'browser-support'));

const SERVER = process.env.RUMMY_SERVER_BINARY || path.join(root, 'build', 'default', 'server', 'core', 'rummy-server');
const WEB_ROOT = process.env.RUMMY_WEB_ROOT || path.join(root, 'build', 'web', 'play');
const RUNS = Number((process.argv.indexOf('--runs') > 0 && process.argv[process.argv.indexOf('--runs') + 1]) || 3);
const SLOW_4G = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 };
const CPU_SLOWDOWN = 4;
const DEAL_SLOWDOWNS = [4, 8];

async function slowPhone(browser, cpuSlowdown = CPU_SLOWDOWN) {
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3,
                                              hasTouch: true, isMobile: true,
                                              // A first visit: no worker has the page's files yet (it installs after the first frame).
                                              serviceWorkers: 'block' });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', SLOW_4G);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpuSlowdown });
  return { context, page };
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { mean: values.reduce((a, b) => a + b, 0) / Math.max(1, values.length), median: at(0.5), p95: at(0.95),
           max: sorted[sorted.length - 1] };
}

async function main() {
  const server = await startServer(SERVER, WEB_ROOT);
  const browser = await launchChromium();
  try {
    const firstFrames = [];
    for (let run = 0; run < RUNS; ++run) {
      const { context, page } = await slowPhone(browser);
      await page.goto(server.url + '/play/?ads=off', { timeout: 60000 });
      await waitForFirstFrame(page);
      firstFrames.push(await page.evaluate(() => RummyWeb.stats.firstDrawAt));
      await context.close();
    }
    const first = summary(firstFrames);
    console.log('figure: first title frame, slow 4G (150 ms, 1.6 Mbit/s) and CPU x' + CPU_SLOWDOWN + ': median ' +
                (first.median / 1000).toFixed(2) + ' s over ' + RUNS + ' fresh visits (' +
                firstFrames.map((t) => (t / 1000).toFixed(2)).join(', ') + ' s; goal <= 3 s)');
    for (const slowdown of DEAL_SLOWDOWNS) {
      const { context, page } = await slowPhone(browser, slowdown);
      await page.goto(server.url + '/play/?ads=off', { timeout: 60000 });
      await waitForFirstFrame(page);
      const play = await waitFor(page, 'the title', async () => {
        const button = await inspect(page, 'Canvas/PlayButton');
        return button.found && button.active ? button : null;
      }, 60000);
      await page.touchscreen.tap(play.x, play.y);
      await waitFor(page, 'the first dealt card', async () => (await handCount(page)) >= 1, 30000);
      const start = await page.evaluate(() => ({ at: performance.now(), frames: RummyWeb.stats.frames,
                                                 index: RummyWeb.stats.recent.length }));
      await waitFor(page, 'the deal', async () => (await handCount(page)) === 13, 60000);
      const dealt = await page.evaluate((from) => {
        const canvas = document.getElementById('canvas');
        return { seconds: (performance.now() - from.at) / 1000, frames: RummyWeb.stats.frames - from.frames,
                 costs: RummyWeb.stats.recent.slice(from.index), backing: canvas.width + 'x' + canvas.height,
                 css: canvas.clientWidth + 'x' + canvas.clientHeight };
      }, start);
      await context.close();
      const costs = summary(dealt.costs);
      console.log('figure: the deal at CPU x' + slowdown + ': ' + (dealt.frames / dealt.seconds).toFixed(1) +
                  ' frames per second over ' + dealt.seconds.toFixed(1) + ' s (goal 60); a frame\'s own cost mean ' +
                  costs.mean.toFixed(1) + ' ms, p95 ' + costs.p95.toFixed(1) + ' ms, max ' + costs.max.toFixed(1) +
                  ' ms; canvas ' + dealt.backing + ' pixels for ' + dealt.css + ' CSS px at its end');
    }
  } finally {
    await browser.close();
    await server.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
