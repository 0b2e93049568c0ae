// Checks that the program's loopback server answers its own page only: a wrong or missing
// secret, a foreign Host header and cross-origin requests are refused, files outside the
// page's own are out of reach, and it listens on 127.0.0.1 alone. Needs node only.
//
//   node loopback-security.js PROGRAM
//
// Exit status: 0 passed, 1 a check failed.
'use strict';

const fs = require('fs');
const os = require('os');
const net = require('net');
const http = require('http');
const path = require('path');
const { spawn } = require('child_process');

const [program] = process.argv.slice(2);
if (!program) {
  console.error('usage: node loopback-security.js PROGRAM');
  process.exit(2);
}

let failures = 0;
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures++;
}

// A raw request, so that any Host and Origin can be sent.
function request(port, { method = 'GET', pathName, headers = {}, body }) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: pathName, headers, agent: false }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('error', reject);
    req.setTimeout(5000, () => req.destroy(new Error('timeout')));
    if (body) req.write(body);
    req.end();
  });
}

function refusedConnection(host, port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host, port });
    socket.on('connect', () => { socket.destroy(); resolve(false); });
    socket.on('error', () => resolve(true));
  });
}

// The local addresses of the program's listening TCP sockets, from /proc.
function listeningAddresses(port) {
  const addresses = [];
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    if (!fs.existsSync(table)) continue;
    for (const line of fs.readFileSync(table, 'utf8').split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length < 4 || fields[3] !== '0A') continue;  // 0A: LISTEN
      const [address, hexPort] = fields[1].split(':');
      if (parseInt(hexPort, 16) === port) addresses.push(address);
    }
  }
  return addresses;
}

async function main() {
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-security-'));
  const env = { ...process.env, VESTREL_REGISTRY: path.join(temp, 'registry.db'), XDG_DOCUMENTS_DIR: temp,
                VESTREL_UI: 'browser' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(program, [], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  try {
    const url = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (d) => {
        out += d;
        if (out.includes('\n')) resolve(out.split('\n')[0]);
      });
      child.on('exit', () => reject(new Error('the program ended before printing its URL')));
    });
    const { port, pathname: prefix } = new URL(url);
    const portNumber = Number(port);
    const own = { Host: `127.0.0.1:${port}` };
    const origin = `http://127.0.0.1:${port}`;
    const wrongSecret = prefix.replace(/[0-9a-f]/, (c) => (c === '0' ? '1' : '0'));
    const form = 'type=key&key=13&sequence=0';
    const formHeaders = { 'Content-Type': 'application/x-www-form-urlencoded' };

    const cases = [
      ['the page itself', { pathName: prefix, headers: own }, 200],
      ['the page script', { pathName: `${prefix}page.js`, headers: own }, 200],
      ['a wrong secret', { pathName: wrongSecret, headers: own }, 403],
      ['a missing secret', { pathName: '/', headers: own }, 403],
      ['the script without the secret', { pathName: '/page.js', headers: own }, 403],
      ['a secret as a prefix of a longer one', { pathName: `${prefix.slice(0, -1)}0/`, headers: own }, 403],
      ['a foreign Host', { pathName: prefix, headers: { Host: `attacker.example:${port}` } }, 403],
      ['localhost as Host (DNS rebinding)', { pathName: prefix, headers: { Host: `localhost:${port}` } }, 403],
      ['a cross-origin GET', { pathName: prefix, headers: { ...own, Origin: 'http://attacker.example' } }, 403],
      ['a cross-site fetch', { pathName: prefix, headers: { ...own, 'Sec-Fetch-Site': 'cross-site' } }, 403],
      ['a cross-origin POST', { method: 'POST', pathName: `${prefix}event`, body: form,
                                headers: { ...own, ...formHeaders, Origin: 'http://attacker.example' } }, 403],
      ['a POST without Origin', { method: 'POST', pathName: `${prefix}event`, body: form,
                                  headers: { ...own, ...formHeaders } }, 403],
      ['a same-origin POST', { method: 'POST', pathName: `${prefix}event`, body: form,
                               headers: { ...own, ...formHeaders, Origin: origin } }, 204],
      ['a file the page did not name', { pathName: `${prefix}file/99`, headers: own }, 404],
      ['a path out of the file folder', { pathName: `${prefix}file/../../etc/passwd`, headers: own }, 404],
    ];
    for (const [what, options, expected] of cases) {
      const response = await request(portNumber, options);
      check(response.status === expected, `${what}: ${expected} (got ${response.status})`);
      if (expected === 403) check(!response.text.includes('CtarvelDlg'), `${what}: no page content`);
    }

    const addresses = listeningAddresses(portNumber);
    check(addresses.length === 1 && addresses[0] === '0100007F', `listens on 127.0.0.1 only (${addresses})`);
    check(await refusedConnection('127.0.0.2', portNumber), 'another loopback address is refused');

    child.kill('SIGINT');
    const ended = await Promise.race([exited, new Promise((r) => setTimeout(() => r('timeout'), 10000))]);
    check(ended !== 'timeout' && ended.code === 0, `Ctrl+C ends the program cleanly (${JSON.stringify(ended)})`);
  } finally {
    child.kill('SIGKILL');
    fs.rmSync(temp, { recursive: true, force: true });
  }
}

main().then(() => {
  console.log(failures === 0 ? 'PASSED' : `${failures} check(s) failed`);
  process.exit(failures === 0 ? 0 : 1);
}, (error) => {
  console.log(`FAIL ${error.stack || error}`);
  process.exit(1);
});
