// What the browser tests share: Debian's chromium through playwright-core (or a skip when
// either is missing), the check log, and the exit status CTest reads.
'use strict';

const fs = require('fs');
const path = require('path');

const SKIP = 77;
const chromiumPath = '/usr/bin/chromium';

function skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(SKIP);
}

// playwright-core's chromium; exits with the skip status when the browser or the node
// modules are missing.
function loadChromium() {
  if (!fs.existsSync(chromiumPath)) skip(`${chromiumPath} is missing (Debian package chromium)`);
  if (!fs.existsSync(path.join(__dirname, 'node_modules', 'playwright-core'))) {
    skip('tests/browser/node_modules is missing: run `npm ci` in tests/browser');
  }
  return require('playwright-core').chromium;
}

// A headless chromium with a fresh user data folder of its own and no background traffic
// (this machine's network is closed).
function launchBrowser(chromium) {
  return chromium.launch({
    executablePath: chromiumPath,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

let failures = 0;
// Logs one check; a failed one fails the run.
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures++;
}

// promise, or a rejection naming what when it has not settled within ms milliseconds.
function within(promise, ms, what) {
  return Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`${what}: not within ${ms} ms`)), ms))]);
}

// Runs main, then exits 0 when every check passed and 1 otherwise or on an error.
function runChecks(main) {
  main().then(() => {
    console.log(failures === 0 ? 'PASSED' : `${failures} check(s) failed`);
    process.exit(failures === 0 ? 0 : 1);
  }, (error) => {
    console.log(`FAIL ${error.stack || error}`);
    process.exit(1);
  });
}

module.exports = { loadChromium, launchBrowser, check, within, runChecks };
