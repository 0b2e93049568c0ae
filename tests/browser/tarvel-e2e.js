// Drives the real program through its loopback page in headless chromium, with a
// temporary registry store, HOSTS file and documents folder: the Welcome page, the About
// and Updates tabs, a scan, one recommended group unticked, apply, the Modifications done
// page, "DONE"; then checks that the store, the HOSTS file and the log hold exactly the
// applied changes, that F5 does not reload the page, that Escape ends the program and
// that closing the page ends it. A PNG of each step goes to the artefacts folder.
//
//   node tarvel-e2e.js PROGRAM VESTREL-REG ARTEFACTS
//
// Exit status: 0 passed, 1 a check failed, 77 skipped (no chromium or no node_modules:
// run `npm ci` in tests/browser).
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');

const harness = require('./harness');

const chromium = harness.loadChromium();

const [program, vestrelReg, artefacts] = process.argv.slice(2);
if (!program || !vestrelReg || !artefacts) {
  console.error('usage: node tarvel-e2e.js PROGRAM VESTREL-REG ARTEFACTS');
  process.exit(2);
}

const ZONE_MAP = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap';
const TCPIP = 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters';
const ORIGINAL_HOSTS = '127.0.0.1 localhost\n::1 localhost ip6-localhost\n';

// Small plain definitions: two domains, one range, two host names, all recommended.
const DEFINITIONS = `<?xml version="1.0" encoding="UTF-8"?>
<vestrel-definition>
  <derivate-product-info>
    <name>Tarvel Test</name>
    <author>The Tarvel developers</author>
    <version>9.1</version>
    <publisher>Tarvel Project</publisher>
    <product-url>https://tarvel.example/</product-url>
    <contact-url>https://tarvel.example/contact</contact-url>
    <update-counter>1</update-counter>
    <vestrel-update-url>http://127.0.0.1:9/update.xml</vestrel-update-url>
    <manual-update-url>https://tarvel.example/download</manual-update-url>
    <troubleshoot-url>https://tarvel.example/troubleshoot</troubleshoot-url>
    <messages>
      <introduction>End-to-end test definitions.</introduction>
      <scan-finished>The scan is finished.</scan-finished>
    </messages>
  </derivate-product-info>
  <modifications>
    <restricted-domains-plugin>
      <domain add="true" recommend="true">keep-out.example</domain>
      <domain add="true" recommend="true">left-alone.example</domain>
    </restricted-domains-plugin>
    <restricted-ranges-plugin>
      <range add="true" recommend="true">192.0.2.7</range>
    </restricted-ranges-plugin>
    <hosts-block-plugin>
      <host block="true" recommend="true">keep-out.example</host>
      <host block="true" recommend="true">also-out.example</host>
    </hosts-block-plugin>
  </modifications>
</vestrel-definition>
`;

const { check, within } = harness;

function copyProgram(into, plainDefinitions) {
  fs.mkdirSync(into, { recursive: true });
  const target = path.join(into, 'tarvel');
  fs.copyFileSync(program, target);
  fs.chmodSync(target, 0o755);
  fs.cpSync(path.join(path.dirname(program), 'system'), path.join(into, 'system'), { recursive: true });
  if (plainDefinitions) fs.writeFileSync(path.join(into, 'system', 'definitions.xml'), plainDefinitions);
  return target;
}

function reg(env, ...args) {
  return execFileSync(vestrelReg, args, { env, encoding: 'utf8' });
}

// The subkeys directly below key, from `query /s` output (lines naming full key paths).
function subkeys(env, key) {
  const prefix = key.replace(/^HKCU/, 'HKEY_CURRENT_USER').toLowerCase() + '\\';
  const names = new Set();
  for (const line of reg(env, 'query', key, '/s').split('\n')) {
    const text = line.trim();
    if (text.toLowerCase().startsWith(prefix)) names.add(text.slice(prefix.length).split('\\')[0]);
  }
  return [...names].sort();
}

// Starts the program; resolves with the child and the URL of its first output line.
function start(executable, args, env) {
  const child = spawn(executable, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderrText = '';
  child.stderr.on('data', (d) => { child.stderrText += d.toString(); });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('no URL within 20 s; stderr: ' + child.stderrText)), 20000);
    child.stdout.on('data', (d) => {
      out += d.toString();
      const newline = out.indexOf('\n');
      if (newline >= 0) {
        clearTimeout(timer);
        resolve({ child, firstLine: out.slice(0, newline) });
      }
    });
    child.on('exit', () => reject(new Error('the program ended early; stderr: ' + child.stderrText)));
  });
}

async function main() {
  fs.mkdirSync(artefacts, { recursive: true });
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-e2e-'));
  const etc = path.join(temp, 'etc');
  const documents = path.join(temp, 'documents');
  fs.mkdirSync(etc);
  fs.mkdirSync(documents);
  fs.writeFileSync(path.join(etc, 'hosts'), ORIGINAL_HOSTS);
  const env = { ...process.env, VESTREL_REGISTRY: path.join(temp, 'registry.db'), XDG_DOCUMENTS_DIR: documents,
                VESTREL_UI: 'browser' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.BROWSER;
  reg(env, 'add', TCPIP, '/v', 'DataBasePath', '/t', 'REG_EXPAND_SZ', '/d', etc, '/f');

  // launch gives chromium a fresh user data folder of its own.
  const browser = await harness.launchBrowser(chromium);
  try {
    // The scan and fix run, in plain mode on the small definitions.
    const plain = copyProgram(path.join(temp, 'plain'), DEFINITIONS);
    const { child, firstLine } = await start(plain, ['debug'], env);
    check(/^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/$/.test(firstLine), `the first output line is the page's URL (${firstLine})`);
    const page = await browser.newPage({ viewport: { width: 1000, height: 720 } });
    const shot = (name) => page.screenshot({ path: path.join(artefacts, `${name}.png`), fullPage: true });
    await page.goto(firstLine);

    await page.waitForSelector('#SCAN');
    check(await page.title() === 'Tarvel Test', 'the window title is the product name');
    check((await page.textContent('body')).includes('End-to-end test definitions.'), 'the Welcome page shows the introduction');
    check(await page.$$eval('img', (images) => images.length > 0 && images.every((i) => i.complete && i.naturalWidth > 0)),
      'the system folder\'s images load');
    await shot('01-welcome');

    await page.click('#ABOUT_TAB');
    await page.waitForFunction(() => document.body.textContent.includes('9.1'));
    check((await page.textContent('body')).includes('Tarvel Project'), 'the About tab names the publisher');
    await shot('02-about');

    await page.click('#UPDATES_TAB');
    await page.waitForSelector('#UPDATE');
    await shot('03-updates');

    // The test definitions' update server refuses connections: the Update error page.
    await page.click('#UPDATE');
    await page.waitForFunction(() => document.body.textContent.includes('Update error'), null, { timeout: 20000 });
    const manual = await page.$('a.new-window');
    check(manual !== null && (await manual.getAttribute('href')) === 'https://tarvel.example/download',
      'the Update error page links to the manual update');
    await shot('03b-update-error');
    await page.click('#DONE');
    await page.waitForSelector('#UPDATE');

    await page.click('#HOME_TAB');
    await page.waitForSelector('#SCAN');
    await page.click('#SCAN');
    await page.waitForSelector('#FIX_SELECTED_ITEMS', { timeout: 20000 });
    await shot('04-scan-result');

    // Every suggestion is recommended, so every box starts ticked.
    const boxes = await page.$$eval('input[type=checkbox][id^=registry], input[type=checkbox][id^=hosts]',
      (all) => all.map((b) => ({ id: b.id, checked: b.checked, row: b.closest('tr').textContent })));
    check(boxes.length > 0 && boxes.every((b) => b.checked), 'the recommended suggestions start ticked');
    const leftAlone = boxes.find((b) => b.id.startsWith('registry') && b.row.includes('left-alone.example'));
    check(leftAlone !== undefined, 'the group of left-alone.example has a box');
    await page.click(`#${leftAlone.id}`);
    check(!(await page.isChecked(`#${leftAlone.id}`)), 'the box is unticked');
    await shot('05-one-group-unticked');

    await page.click('#FIX_SELECTED_ITEMS');
    await page.waitForFunction(() => document.body.textContent.includes('Modifications done'), null, { timeout: 20000 });
    const done = await page.textContent('body');
    await shot('06-modifications-done');

    const logFolder = path.join(documents, 'My Tarvel Test Logs');
    const logs = fs.existsSync(logFolder) ? fs.readdirSync(logFolder) : [];
    check(logs.length === 1, `one log in ${logFolder}`);
    const logPath = logs.length === 1 ? path.join(logFolder, logs[0]) : '';
    check(logPath !== '' && done.includes(logs[0]), 'the Modifications done page names the log');

    check(JSON.stringify(subkeys(env, `${ZONE_MAP}\\Domains`)) === JSON.stringify(['keep-out.example']),
      `the zone map's domains hold keep-out.example alone (${subkeys(env, `${ZONE_MAP}\\Domains`)})`);
    const ranges = reg(env, 'query', `${ZONE_MAP}\\Ranges`, '/s');
    check(subkeys(env, `${ZONE_MAP}\\Ranges`).length === 1 && ranges.includes('192.0.2.7'),
      'the zone map holds one range, 192.0.2.7');
    const hosts = fs.readFileSync(path.join(etc, 'hosts'), 'utf8');
    const added = hosts.split(/\r?\n/).filter((l) => l.trim() !== '' && !ORIGINAL_HOSTS.includes(l));
    check(hosts.startsWith(ORIGINAL_HOSTS.split('\n')[0]) && hosts.includes('localhost ip6-localhost'),
      'the HOSTS file keeps its lines');
    check(added.length === 2 && added.some((l) => /^127\.0\.0\.1\s+keep-out\.example\b/.test(l)) &&
          added.some((l) => /^127\.0\.0\.1\s+also-out\.example\b/.test(l)),
      `the HOSTS file gained the two blocked hosts and nothing else (${JSON.stringify(added)})`);
    const log = logPath ? fs.readFileSync(logPath, 'utf8') : '';
    if (process.env.E2E_DEBUG) console.log(JSON.stringify(done), logs, hosts, log);
    check(log.includes('keep-out.example') && log.includes('also-out.example') && log.includes('192.0.2.7') &&
          !log.includes('left-alone.example'), 'the log names the applied changes and not the unticked one');

    await page.click('#DONE');
    await page.waitForSelector('#SCAN');
    check((await page.textContent('body')).includes('End-to-end test definitions.'), '"DONE" leads back to Welcome');
    await shot('07-welcome-again');

    // Closing the page ends the program once it stays closed for the grace time.
    await page.close();
    const ended = await within(child.exited, 15000, 'the end after the page closed');
    check(ended.code === 0, `closing the page ends the program cleanly (${JSON.stringify(ended)})`);
    check(child.stderrText === '', `no message on standard error (${child.stderrText})`);

    // The shipped, signed definitions: F5 does not reload, Escape ends the program.
    const normal = copyProgram(path.join(temp, 'normal'), null);
    const second = await start(normal, [], env);
    const page2 = await browser.newPage({ viewport: { width: 1000, height: 720 } });
    await page2.goto(second.firstLine);
    await page2.waitForSelector('#SCAN');
    await page2.screenshot({ path: path.join(artefacts, '08-shipped-welcome.png') });
    await page2.evaluate(() => { window.notReloaded = true; });
    await page2.keyboard.press('F5');
    await page2.waitForTimeout(500);
    check(await page2.evaluate(() => window.notReloaded === true), 'F5 does not reload the page');
    await page2.keyboard.press('Escape');
    const escaped = await within(second.child.exited, 10000, 'the end after Escape');
    check(escaped.code === 0, `Escape ends the program cleanly (${JSON.stringify(escaped)})`);
    await page2.close();
  } finally {
    await browser.close();
    if (!process.env.E2E_KEEP) fs.rmSync(temp, { recursive: true, force: true });
  }
}

harness.runChecks(main);
