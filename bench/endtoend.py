#!/usr/bin/env python3
"""End-to-end figures at real-world scale, with their baselines measured in the same run.

Builds definitions from the domain rules of EasyList and EasyPrivacy and the urlhaus-filter
host list (read from Debian's webext-ublock-origin-firefox package, never stored), scaled
with synthetic names to the sizes asked; seeds a machine holding half of each size's
definitions plus unrelated zone-map keys and HOSTS lines; then times, through
e2e_driver, loading in normal mode, the scan, the result page and the fix, and the update
of the largest file from a loopback server, each beside what libxml2, zlib, OpenSSL, a
plain line split and curl take for the same bytes. Prints a Markdown table and writes the
raw figures as JSON.

Usage: endtoend.py BUILD_DIR WORK_DIR [--sizes 10000,100000,200000]
"""

import argparse
import hashlib
import importlib.util
import ipaddress
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import urllib.request
import zlib

THIRD_PARTIES = ("/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/"
                 "uBlock0@raymondhill.net/assets/thirdparties/")
EASYLISTS = ["easylist/easylist.txt", "easylist/easyprivacy.txt"]
DOMAIN_RULE = re.compile(r"^\|\|([a-z0-9.-]+)\^$")
REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

spec = importlib.util.spec_from_file_location(
    "generate_definitions", os.path.join(REPOSITORY, "tools/definitions-generator/generate_definitions.py"))
generator = importlib.util.module_from_spec(spec)
spec.loader.exec_module(generator)


def real_names():
    """Host names of the EasyList and EasyPrivacy domain rules and of urlhaus, and urlhaus's addresses."""
    names = set()
    for name in EASYLISTS:
        with open(THIRD_PARTIES + name, encoding="utf-8") as handle:
            for line in handle:
                match = DOMAIN_RULE.match(line.strip())
                if match and generator.HOST_NAME.match(match.group(1)):
                    names.add(match.group(1))
    easylist_count = len(names)
    urlhaus_names, addresses = generator.read_hosts(THIRD_PARTIES + "urlhaus-filter/urlhaus-filter-online.txt")
    names.update(urlhaus_names)
    return sorted(names), addresses, easylist_count


def scaled(pool, count, variant):
    """count items: the pool first, then variants of it numbered past its end."""
    items = list(pool[:count])
    round_ = 0
    while len(items) < count:
        round_ += 1
        items += [variant(round_, item) for item in pool[:count - len(items)]]
    return items


def synthetic_address(round_, address):
    # Addresses of the documentation and benchmark networks, distinct per round.
    value = int(ipaddress.IPv4Address(address))
    return str(ipaddress.IPv4Address((198 << 24) | (18 << 16) | ((round_ * 7919 + value) & 0x1ffff)))


def entries_for(size, names, addresses):
    """A size-entry mix like the shipped one: 45% domains, 45% HOSTS names, 10% ranges."""
    domains = scaled(names, size * 45 // 100, lambda r, n: f"b{r}-{n}")
    ranges = scaled(addresses, size - 2 * len(domains), synthetic_address)
    if len(set(ranges)) != len(ranges):
        ranges = [str(ipaddress.IPv4Address((100 << 24) | (64 << 16) | i)) for i in range(len(ranges))]
    return domains, ranges, domains


def definitions_xml(domains, ranges, hosts, counter, url):
    text = generator.definitions_xml([], [], counter, "bench")
    text = text.replace("https://updates.tarvel.example/vestrel/update.xml", url)
    head, tail = text.split("    <restricted-domains-plugin>\n")
    body = ["    <restricted-domains-plugin>\n"]
    body += [f'      <domain add="true" recommend="true">{n}</domain>\n' for n in domains]
    body.append("    </restricted-domains-plugin>\n    <restricted-ranges-plugin>\n")
    body += [f'      <range add="true" recommend="true">{a}</range>\n' for a in ranges]
    body.append("    </restricted-ranges-plugin>\n    <hosts-block-plugin>\n")
    body += [f'      <host block="true" recommend="true">{n}</host>\n' for n in hosts]
    body.append("    </hosts-block-plugin>\n  </modifications>\n</vestrel-definition>\n")
    return head + "".join(body)


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as handle:
        handle.write(text)


def run(command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options)


def best(function, repeat=3):
    """The shortest of repeat timings of function(), in seconds."""
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def wall(command, repeat=3):
    return best(lambda: run(command), repeat)


class Tools:
    def __init__(self, build):
        self.defs = os.path.join(build, "tools/vestrel-defs/vestrel-defs")
        self.driver = os.path.join(build, "bench/e2e/e2e_driver")
        self.program = os.path.join(build, "tarvel/tarvel")
        self.shipped = os.path.join(build, "tarvel/system")


def driver_stages(command, environment):
    result = subprocess.run(command, capture_output=True, text=True, env=environment)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed: {result.stderr.strip()}")
    return {line["stage"]: line for line in map(json.loads, result.stdout.splitlines())}


def program_folder(tools, folder, key, xml, permanent):
    """FOLDER/system with the packed and signed definitions of xml."""
    system = os.path.join(folder, "system")
    os.makedirs(system, exist_ok=True)
    write(os.path.join(folder, "definitions.xml"), xml)
    run([tools.defs, "pack", os.path.join(folder, "definitions.xml"), os.path.join(system, "definitions.xml.ves")])
    run([tools.defs, "pack", permanent, os.path.join(system, "permanent-definitions.xml.ves")])
    run([tools.defs, "sign", os.path.join(system, "definitions.xml.ves"), key,
         os.path.join(system, "definitions-sig.xml")])
    shutil.copy(os.path.join(os.path.dirname(key), "publickey.dat"), system)


def environment_for(folder):
    environment = dict(os.environ)
    environment["VESTREL_REGISTRY"] = os.path.join(folder, "registry.db")
    environment["XDG_DOCUMENTS_DIR"] = os.path.join(folder, "documents")
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    return environment


def measure_size(tools, work, key, size, names, addresses):
    folder = os.path.join(work, str(size))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "machine"))
    domains, ranges, hosts = entries_for(size, names, addresses)
    xml = definitions_xml(domains, ranges, hosts, 1, "http://127.0.0.1:9/update.xml")
    permanent = os.path.join(REPOSITORY, "system/permanent-definitions.xml")
    program_folder(tools, folder, key, xml, permanent)

    # The machine: every other definition already applied, unrelated zone-map keys up to
    # about size keys in all, and HOSTS lines up to ten per definition.
    half = len(domains[::2]) + len(ranges[::2])
    filler = [f"z{i}.filler.invalid" for i in range(max(0, size - half - len(domains[::2]) // 2))]
    write(os.path.join(folder, "seed.xml"),
          definitions_xml(domains[::2] + filler, ranges[::2], hosts[::2], 1, "http://127.0.0.1:9/"))
    write(os.path.join(folder, "empty.xml"), open(permanent, encoding="utf-8").read())
    environment = environment_for(folder)
    figures = driver_stages([tools.driver, "seed", folder, str(10 * size)], environment)
    figures.update(driver_stages([tools.driver, "run", folder], environment))

    # Baselines over the same bytes.
    plain = os.path.join(folder, "definitions.xml")
    with open(plain, "rb") as handle:
        xml_bytes = handle.read()
    with open(os.path.join(folder, "system/definitions.xml.ves"), "rb") as handle:
        container = handle.read()
    with open(os.path.join(folder, "machine/hosts"), "rb") as handle:
        hosts_bytes = handle.read()
    parse = min(float(re.search(r"Parsing took (\d+(?:\.\d+)?) ms", run(["xmllint", "--noout", "--timing", plain]).stderr)
                      .group(1)) for _ in range(3)) / 1000
    figures["baseline"] = {
        "xml_bytes": len(xml_bytes),
        "container_bytes": len(container),
        "hosts_lines": hosts_bytes.count(b"\n"),
        "xmllint_parse": parse,
        "xmllint_process": wall(["xmllint", "--noout", plain]),
        "zlib_inflate": best(lambda: zlib.decompress(container[4:])),
        "sha1": best(lambda: hashlib.sha1(xml_bytes).digest()),
        "openssl_sha1_process": wall(["openssl", "sha1", plain]),
        "hosts_split": best(lambda: open(os.path.join(folder, "machine/hosts"), "rb").read().split(b"\r\n")),
    }
    return figures


def start_server(tools, site):
    server = subprocess.Popen([tools.defs, "serve", site], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
    address = re.search(r"http://127\.0\.0\.1:\d+", server.stdout.readline()).group(0)
    return server, address


def measure_update(tools, work, key, size, names, addresses):
    folder = os.path.join(work, "update")
    shutil.rmtree(folder, ignore_errors=True)
    site = os.path.join(folder, "site")
    os.makedirs(site)
    permanent = os.path.join(REPOSITORY, "system/permanent-definitions.xml")
    domains, ranges, hosts = entries_for(size, names, addresses)
    write(os.path.join(folder, "new.xml"), definitions_xml(domains, ranges, hosts, 2, "http://127.0.0.1:9/"))
    run([tools.defs, "pack", os.path.join(folder, "new.xml"), os.path.join(site, "definitions.xml.ves")])
    run([tools.defs, "sign", os.path.join(site, "definitions.xml.ves"), key, os.path.join(site, "definitions-sig.xml")])
    server, address = start_server(tools, site)
    try:
        container = os.path.join(site, "definitions.xml.ves")
        run([tools.defs, "descriptor", os.path.join(site, "update.xml"), "2", str(os.path.getsize(container)),
             address + "/definitions.xml.ves"])
        program_folder(tools, os.path.join(folder, "program"), key,
                       definitions_xml(domains[:10], ranges[:10], hosts[:10], 1, address + "/update.xml"), permanent)
        figures = driver_stages([tools.driver, "update", os.path.join(folder, "program")], environment_for(folder))
        figures["update"]["container_bytes"] = os.path.getsize(container)
        figures["curl"] = min(float(run(["curl", "-s", "-o", "/dev/null", "-w", "%{time_total}",
                                         address + "/definitions.xml.ves"]).stdout) for _ in range(3))
        return figures
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait()


def measure_startup(tools, work):
    """The real program with the loopback interface: launch to printed address, then the first page."""
    folder = os.path.join(work, "startup")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "documents"))
    environment = environment_for(folder)
    environment["VESTREL_UI"] = "browser"
    results = []
    for _ in range(3):
        start = time.perf_counter()
        program = subprocess.Popen([tools.program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                   env=environment)
        try:
            url = program.stdout.readline().strip()
            announced = time.perf_counter() - start
            with urllib.request.urlopen(url, timeout=10) as response:
                page = response.read()
            first_page = time.perf_counter() - start
            with open(f"/proc/{program.pid}/status", encoding="utf-8") as status:
                peak = int(re.search(r"VmHWM:\s+(\d+) kB", status.read()).group(1))
        finally:
            program.send_signal(signal.SIGTERM)
            program.wait(timeout=30)
        results.append({"announced": announced, "first_page": first_page, "page_bytes": len(page), "peak_kb": peak})
    return min(results, key=lambda r: r["first_page"])


def ms(seconds):
    return f"{seconds * 1000:.0f} ms" if seconds >= 0.1 else f"{seconds * 1000:.1f} ms"


def mib(kilobytes):
    return f"{kilobytes / 1024:.0f} MiB"


def table(figures, sizes):
    lines = ["| stage | " + " | ".join(f"{s:,}" for s in sizes) + " |",
             "|---|" + "---|" * len(sizes)]

    def row(label, cell):
        lines.append(f"| {label} | " + " | ".join(cell(figures[str(s)]) for s in sizes) + " |")

    row("uncompressed XML / container", lambda f: f"{f['baseline']['xml_bytes'] / 1e6:.1f} MB / "
        f"{f['baseline']['container_bytes'] / 1e6:.1f} MB")
    row("machine: zone-map keys seeded, HOSTS lines", lambda f: f"{f['seed']['zone_map_keys']:,}, "
        f"{f['baseline']['hosts_lines']:,}")
    row("load, normal mode (peak)", lambda f: f"{ms(f['load']['seconds'])} ({mib(f['load']['peak_kb'])})")
    row("baseline: xmllint parse + zlib inflate + SHA-1", lambda f: ms(
        f['baseline']['xmllint_parse'] + f['baseline']['zlib_inflate'] + f['baseline']['sha1']) +
        f" ({ms(f['baseline']['xmllint_parse'])} + {ms(f['baseline']['zlib_inflate'])} + {ms(f['baseline']['sha1'])})")
    row("load / baseline", lambda f: f"{f['load']['seconds'] / (f['baseline']['xmllint_parse'] + f['baseline']['zlib_inflate'] + f['baseline']['sha1']):.1f}×")
    row("scan (suggestions)", lambda f: f"{ms(f['scan']['seconds'])} ({f['scan']['suggestions']:,})")
    row("baseline: HOSTS read and line split", lambda f: ms(f['baseline']['hosts_split']))
    row("peak memory after scan / XML size", lambda f: f"{mib(f['scan']['peak_kb'])} / "
        f"{f['scan']['peak_kb'] * 1024 / f['baseline']['xml_bytes']:.1f}×")
    row("result page (bytes)", lambda f: f"{ms(f['page']['seconds'])} ({f['page']['page_bytes'] / 1e6:.1f} MB)")
    row("fix, everything selected", lambda f: ms(f['fix']['seconds']))
    row("scan + fix", lambda f: ms(f['scan']['seconds'] + f['fix']['seconds']))
    row("peak memory of the process", lambda f: mib(f['fix']['peak_kb']))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--sizes", default="10000,100000,200000")
    args = parser.parse_args()
    tools = Tools(os.path.abspath(args.build))
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    sizes = [int(s) for s in args.sizes.split(",")]

    key = os.path.join(work, "key", "publisher-key.pem")
    if not os.path.exists(key):
        os.makedirs(os.path.dirname(key), exist_ok=True)
        run([tools.defs, "keygen", key, os.path.join(os.path.dirname(key), "publickey.dat")])

    names, addresses, easylist_count = real_names()
    print(f"inputs: {easylist_count:,} EasyList/EasyPrivacy domains, {len(names):,} host names with urlhaus, "
          f"{len(addresses):,} urlhaus addresses", flush=True)
    figures = {"inputs": {"easylist_domains": easylist_count, "names": len(names), "addresses": len(addresses)}}
    figures["startup"] = measure_startup(tools, work)
    print(f"start-up: address printed after {ms(figures['startup']['announced'])}, first page after "
          f"{ms(figures['startup']['first_page'])}, peak {figures['startup']['peak_kb']} kB", flush=True)
    for size in sizes:
        figures[str(size)] = measure_size(tools, work, key, size, names, addresses)
        print(f"{size}: " + json.dumps({k: v for k, v in figures[str(size)].items()}), flush=True)
    figures["update"] = measure_update(tools, work, key, max(sizes), names, addresses)
    update = figures["update"]
    print(f"update of {max(sizes):,} entries ({update['update']['container_bytes'] / 1e6:.1f} MB): "
          f"{ms(update['update']['seconds'])}, peak {mib(update['update']['peak_kb'])}; "
          f"curl of the same file {ms(update['curl'])}", flush=True)
    print()
    print(table(figures, sizes))
    with open(os.path.join(work, "results.json"), "w", encoding="utf-8") as handle:
        json.dump(figures, handle, indent=2)


if __name__ == "__main__":
    sys.exit(main())
