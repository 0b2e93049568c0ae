// Renders the dumped dialog pages in headless chromium the way the dialog shows them (the
// page as the body's inner HTML of the dialog's shell, the style sheet in its style
// element), saves a PNG of each, and checks that the browser built the intended elements.
//
//   node render-pages.js FOLDER      (FOLDER holds pages.json, *.page, style.css, images)
//
// Exit status: 0 all pages pass, 1 a check failed, 77 skipped (no chromium or no
// node_modules: run `npm ci` in tests/browser).
'use strict';

const fs = require('fs');
const path = require('path');

const harness = require('./harness');

const chromium = harness.loadChromium();

// The dialog's shell document, one element per line.
const shell = [
  '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">',
  '<html id="CtarvelDlgRootHtml" xmlns="http://www.w3.org/1999/xhtml" xml:lang="en" lang="en">',
  '<head id="CtarvelDlgHead"><title></title><style id="CtarvelDlgStyle" type="text/css">STYLE</style></head>',
  '<body id="CtarvelDlg">BODY</body>',
  '</html>',
].join('\n');

// A few computed styles that show the style sheet took effect, wherever the element is.
const expectedStyles = [
  ['body', 'font-family', /Lucida Grande/],
  ['#menu a.selected', 'background-color', /^rgb\(255, 255, 255\)$/],
  ['#menu a.disabled', 'color', /^rgb\(136, 136, 136\)$/],
  ['.resulttable tbody tr.even td', 'background-color', /^rgb\(238, 238, 238\)$/],
  ['.resulttable tbody tr.odd td', 'background-color', /^rgb\(255, 255, 255\)$/],
  ['.helpsection', 'cursor', /^help$/],
];

// Every id attribute written in the page text, with the tag it stands in.
function idsInSource(text) {
  const ids = [];
  const tag = /<([a-zA-Z][a-zA-Z0-9]*)\b([^>]*)>/g;
  for (let match; (match = tag.exec(text)) !== null;) {
    const id = /\sid="([^"]*)"/.exec(match[2]);
    if (id) ids.push({ id: id[1], tag: match[1].toLowerCase() });
  }
  return ids;
}

async function checkPage(page, entry, text) {
  const failures = [];
  const source = idsInSource(text);
  const seen = new Map();
  for (const { id } of source) seen.set(id, (seen.get(id) || 0) + 1);
  for (const [id, count] of seen) {
    if (count > 1) failures.push(`id ${id} written ${count} times`);
  }

  const built = await page.evaluate(({ shownTexts, absentSelectors, styles }) => {
    const body = document.getElementById('CtarvelDlg');
    const content = document.getElementById('content');
    return {
      ids: Array.from(body.querySelectorAll('[id]'), (e) => ({ id: e.id, tag: e.localName })),
      inputs: body.querySelectorAll('input').length,
      brokenImages: Array.from(body.querySelectorAll('img'))
        .filter((img) => !img.complete || img.naturalWidth === 0)
        .map((img) => img.getAttribute('src')),
      missingTexts: shownTexts.filter((t) => !content || !content.textContent.includes(t)),
      presentSelectors: absentSelectors.filter((s) => document.querySelector(s) !== null),
      marker: body.textContent.includes('VESTREL_INSERT_NEW_WINDOW_ICON'),
      generatedTexts: Array.from(body.querySelectorAll('a'))
        .map((a) => getComputedStyle(a, '::after').content)
        .filter((c) => c !== 'none' && c !== 'normal'),
      contentInsideWrapper: !!document.querySelector('body > #bodywrapper > #content'),
      styles: styles.map(([selector, property]) => {
        const element = document.querySelector(selector);
        return element ? getComputedStyle(element).getPropertyValue(property) : null;
      }),
      // Four equal tabs across the window.
      tabWidths: Array.from(document.querySelectorAll('#menu li'),
        (li) => li.getBoundingClientRect().width / li.parentElement.getBoundingClientRect().width),
      // The menu must fit the window: a wider one gives every page a horizontal scroll bar.
      menuOverflow: Math.max(0, ...Array.from(document.querySelectorAll('#menu li a'),
        (a) => a.getBoundingClientRect().right)) - document.documentElement.clientWidth,
    };
  }, { ...entry, styles: expectedStyles.map(([selector, property]) => [selector, property]) });

  const builtCount = new Map();
  for (const { id } of built.ids) builtCount.set(id, (builtCount.get(id) || 0) + 1);
  for (const { id, tag } of source) {
    const element = built.ids.find((e) => e.id === id);
    if (!element) failures.push(`id ${id} not built`);
    else if (element.tag !== tag) failures.push(`id ${id} built as <${element.tag}>, written as <${tag}>`);
  }
  for (const [id, count] of builtCount) {
    if (!seen.has(id)) failures.push(`id ${id} built but not written`);
    else if (count > 1) failures.push(`id ${id} built ${count} times`);
  }
  const writtenInputs = (text.match(/<input\b/g) || []).length;
  if (built.inputs !== writtenInputs) {
    failures.push(`${built.inputs} check boxes built, ${writtenInputs} written`);
  }
  if (built.brokenImages.length) failures.push(`images not shown: ${built.brokenImages.join(', ')}`);
  for (const t of built.missingTexts) failures.push(`text not shown: ${t}`);
  for (const s of built.presentSelectors) failures.push(`markup came alive: ${s}`);
  if (built.marker) failures.push('new-window marker left in the page');
  for (const c of built.generatedTexts) failures.push(`link shows generated text ${c}`);
  if (!built.contentInsideWrapper) failures.push('#content is not inside #bodywrapper');
  expectedStyles.forEach(([selector, property, expected], i) => {
    const value = built.styles[i];
    if (value !== null && !expected.test(value)) failures.push(`${selector} has ${property}: ${value}`);
  });
  if (built.tabWidths.length !== 4 || built.tabWidths.some((w) => Math.abs(w - 0.25) > 0.005)) {
    failures.push(`tab widths ${built.tabWidths.join(', ')}`);
  }
  if (built.menuOverflow > 0.5) failures.push(`menu ${built.menuOverflow}px wider than the window`);
  return failures;
}

async function main() {
  const folder = path.resolve(process.argv[2] || '.');
  const entries = JSON.parse(fs.readFileSync(path.join(folder, 'pages.json'), 'utf8'));
  const style = fs.readFileSync(path.join(folder, 'style.css'), 'utf8');
  const emptyShell = shell.replace('STYLE', '').replace('BODY', '');
  fs.writeFileSync(path.join(folder, 'shell.html'), emptyShell);

  const browser = await harness.launchBrowser(chromium);
  let failed = 0;
  try {
    // About the dialog's size: 418 by 271 dialog units of 8-point MS Shell Dlg.
    const page = await browser.newPage({ viewport: { width: 640, height: 440 } });
    page.on('pageerror', (error) => { console.log(`page error: ${error.message}`); failed++; });
    await page.goto(`file://${path.join(folder, 'shell.html')}`);
    for (const entry of entries) {
      const text = fs.readFileSync(path.join(folder, `${entry.name}.page`), 'utf8');
      // As the dialog does: the body's inner HTML, then the style element's text.
      await page.evaluate(({ html, css }) => {
        document.getElementById('CtarvelDlg').innerHTML = html;
        document.getElementById('CtarvelDlgStyle').textContent = css;
      }, { html: text, css: style });
      await page.waitForFunction(() => Array.from(document.images).every((img) => img.complete));
      await page.screenshot({ path: path.join(folder, `${entry.name}.png`), fullPage: true });
      // A standalone copy to open by hand beside the picture.
      fs.writeFileSync(path.join(folder, `${entry.name}.html`),
        shell.replace('STYLE', () => style).replace('BODY', () => text));

      const failures = await checkPage(page, entry, text);
      console.log(`${failures.length ? 'FAIL' : 'ok  '} ${entry.name}`);
      for (const failure of failures) console.log(`     ${failure}`);
      if (failures.length) failed++;
    }
  } finally {
    await browser.close();
  }
  console.log(`${entries.length} pages rendered into ${folder}; ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
