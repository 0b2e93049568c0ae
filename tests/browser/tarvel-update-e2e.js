// Drives an update through the real program's loopback page in headless chromium: the
// installed definitions (signed with the test key) point at vestrel-defs serve, which
// offers newer ones slowly; the Updating page shows the progress, then "Update finished",
// and a scan then finds what only the new definitions hold. A PNG of each step goes to the
// artefacts folder.
//
//   node tarvel-update-e2e.js PROGRAM VESTREL-DEFS SIGNING-TEST-DATA ARTEFACTS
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

const [program, vestrelDefs, signing, artefacts] = process.argv.slice(2);
if (!program || !vestrelDefs || !signing || !artefacts) {
  console.error('usage: node tarvel-update-e2e.js PROGRAM VESTREL-DEFS SIGNING-TEST-DATA ARTEFACTS');
  process.exit(2);
}

const NEW_DOMAIN = 'fresh-from-update.example';

// Definitions with counter, update URL and domains, and a comment of filler text.
function definitions(counter, updateUrl, domains, filler = '') {
  return `<?xml version="1.0" encoding="UTF-8"?>
<vestrel-definition>
  <derivate-product-info>
    <name>Tarvel Update Test</name>
    <author>The Tarvel developers</author>
    <version>${counter}.0</version>
    <publisher>Tarvel Project</publisher>
    <product-url>https://tarvel.example/</product-url>
    <contact-url>https://tarvel.example/contact</contact-url>
    <update-counter>${counter}</update-counter>
    <vestrel-update-url>${updateUrl}</vestrel-update-url>
    <manual-update-url>https://tarvel.example/download</manual-update-url>
    <troubleshoot-url>https://tarvel.example/troubleshoot</troubleshoot-url>
    <messages>
      <introduction>Update test definitions.</introduction>
      <scan-finished>The scan is finished.</scan-finished>
    </messages>
  </derivate-product-info>
  <modifications>
    <restricted-domains-plugin>
${domains.map((d) => `      <domain add="true" recommend="true">${d}</domain>`).join('\n')}
    </restricted-domains-plugin>
  </modifications>
  <!-- ${filler} -->
</vestrel-definition>
`;
}

// Text that compresses poorly, so that the container takes a few seconds at the
// throttle without adding suggestions.
function filler(count) {
  const words = [];
  let value = 12345;
  for (let i = 0; i < count; i++) {
    value = (value * 1103515245 + 12345) % 2147483648;
    words.push(value.toString(36));
  }
  return words.join(' ');
}

const { check, within } = harness;

function defs(...args) {
  return execFileSync(vestrelDefs, args, { encoding: 'utf8' });
}

// Publishes xml as a signed container: folder/name.xml.ves and folder/name-sig.xml.
function publish(xml, folder, name, work) {
  const plain = path.join(work, `${name}-${Date.now()}.xml`);
  fs.writeFileSync(plain, xml);
  defs('pack', plain, path.join(folder, `${name}.xml.ves`));
  defs('sign', path.join(folder, `${name}.xml.ves`), path.join(signing, 'test-private-key.pem'),
    path.join(folder, `${name}-sig.xml`));
}

// Starts a program; resolves with the child and its first output line.
function start(executable, args, env) {
  const child = spawn(executable, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderrText = '';
  child.stderr.on('data', (d) => { child.stderrText += d.toString(); });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('no first line within 20 s; stderr: ' + child.stderrText)), 20000);
    child.stdout.on('data', (d) => {
      out += d.toString();
      const newline = out.indexOf('\n');
      if (newline >= 0 && !child.firstLine) {
        clearTimeout(timer);
        child.firstLine = out.slice(0, newline);
        resolve({ child, firstLine: child.firstLine });
      }
    });
    child.on('exit', () => reject(new Error('ended early; stderr: ' + child.stderrText)));
  });
}

async function main() {
  fs.mkdirSync(artefacts, { recursive: true });
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-update-e2e-'));
  const site = path.join(temp, 'site');
  const app = path.join(temp, 'app');
  const etc = path.join(temp, 'etc');
  const documents = path.join(temp, 'documents');
  for (const folder of [site, app, etc, documents]) fs.mkdirSync(folder);
  fs.writeFileSync(path.join(etc, 'hosts'), '127.0.0.1 localhost\n');
  const env = { ...process.env, VESTREL_REGISTRY: path.join(temp, 'registry.db'), XDG_DOCUMENTS_DIR: documents,
                VESTREL_UI: 'browser' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.BROWSER;

  // The update server sends the container at 20 kB/s: the progress has time to show.
  const server = await start(vestrelDefs, ['serve', site, '--throttle', '20000', '--only', 'definitions.xml.ves'], env);
  const base = server.firstLine.slice(server.firstLine.indexOf(' at ') + 4);
  let browser;
  try {
    // The program with definitions (counter 1) signed with the test key.
    const executable = path.join(app, 'tarvel');
    fs.copyFileSync(program, executable);
    fs.chmodSync(executable, 0o755);
    fs.cpSync(path.join(path.dirname(program), 'system'), path.join(app, 'system'), { recursive: true });
    const system = path.join(app, 'system');
    fs.copyFileSync(path.join(signing, 'test-publickey.dat'), path.join(system, 'publickey.dat'));
    publish(definitions(1, `${base}update.xml`, ['before-update.example']), system, 'definitions', temp);
    const permanent = path.join(temp, 'permanent.xml');
    fs.writeFileSync(permanent, definitions(0, '', []));
    defs('pack', permanent, path.join(system, 'permanent-definitions.xml.ves'));

    // Newer definitions (counter 2) on the server.
    publish(definitions(2, `${base}update.xml`, [NEW_DOMAIN], filler(16000)), site, 'definitions', temp);
    const container = fs.readFileSync(path.join(site, 'definitions.xml.ves'));
    defs('descriptor', path.join(site, 'update.xml'), '2', String(container.length), `${base}definitions.xml.ves`);
    check(container.length > 60000, `the new container takes a while at the throttle (${container.length} bytes)`);

    browser = await harness.launchBrowser(chromium);
    const { child, firstLine } = await start(executable, [], env);
    const page = await browser.newPage({ viewport: { width: 1000, height: 720 } });
    const shot = (name) => page.screenshot({ path: path.join(artefacts, `${name}.png`), fullPage: true });
    await page.goto(firstLine);
    await page.waitForSelector('#SCAN');

    await page.click('#UPDATES_TAB');
    await page.waitForSelector('#UPDATE');
    await shot('01-updates');
    await page.click('#UPDATE');

    // Some progress between 1 and 99 percent is shown on the Updating page.
    await page.waitForFunction(() => {
      const match = /Progress: (\d+)%/.exec(document.body.textContent);
      return match && Number(match[1]) > 0 && Number(match[1]) < 100;
    }, null, { timeout: 20000 });
    check((await page.textContent('body')).includes('Updating, please be patient'), 'the Updating page shows the progress');
    await shot('02-updating');

    await page.waitForFunction(() => document.body.textContent.includes('Update finished'), null, { timeout: 30000 });
    check(true, 'the update finished');
    await shot('03-update-finished');
    check(Buffer.compare(fs.readFileSync(path.join(system, 'definitions.xml.ves')), container) === 0,
      'the new container is installed');
    check(fs.readFileSync(path.join(system, 'definitions-sig.xml'), 'utf8') ===
          fs.readFileSync(path.join(site, 'definitions-sig.xml'), 'utf8'), 'its signature is installed beside it');

    // "Scan" on the finished page scans with the new definitions.
    await page.click('#SCAN');
    await page.waitForSelector('#FIX_SELECTED_ITEMS', { timeout: 60000 });
    const result = await page.textContent('body');
    check(result.includes(NEW_DOMAIN), `the scan suggests ${NEW_DOMAIN}, known from the new definitions only`);
    check(!result.includes('before-update.example'), 'and no longer the old definitions\' domain');
    await shot('04-scan-with-new-definitions');

    await page.close();
    const ended = await within(child.exited, 15000, 'the end after the page closed');
    check(ended.code === 0, `closing the page ends the program cleanly (${JSON.stringify(ended)})`);
    check(child.stderrText === '', `no message on standard error (${child.stderrText})`);
  } finally {
    if (browser) await browser.close();
    server.child.kill('SIGTERM');
    if (!process.env.E2E_KEEP) fs.rmSync(temp, { recursive: true, force: true });
  }
}

harness.runChecks(main);
