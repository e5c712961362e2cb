// Where a browser test finds its page and keeps its screenshots. The page's folder is named by an
// environment variable; a test whose page has not been built is skipped (exit 77, ctest's skip code). It
// needs nothing from npm, so that a test without its page skips even where the driver is not installed.

'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// The folder in `variable`, or the process ends as skipped when `file` is not in it.
function builtPage(variable, file, what) {
  const root = process.env[variable];
  if (root && !fs.existsSync(path.join(root, file))) {
    console.log('skipped: no ' + what + ' in ' + root + ' (cmake --preset web && cmake --build --preset web)');
    process.exit(77);
  }
  return root;
}

// RUMMY_WEB_SHOTS, else a new temporary folder.
function shotsFolder() {
  return process.env.RUMMY_WEB_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'rummy-shots-'));
}

module.exports = { builtPage, shotsFolder };
