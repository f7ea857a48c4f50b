#!/usr/bin/env python3
"""Opens pages written by Save As in headless Chromium and checks that the
browser reads each in the expected charset and finds the expected area, and
its link (with the page's link prefix, when it has one), under each probed
point; and, of the pages that name no charset and had letters typed into a
map's ALT before Save, that the browser reads the letters as typed and the
page in the charset it read the page in as it came.

Usage: check_pages.py WRITER

WRITER is the program that writes the pages and their manifest (see
writepages.cpp). Chromium is found as `chromium` on the PATH, or named by
ZENTAR_CHROMIUM. Without it the test fails: it is part of the suite.

Chromium is driven over its DevTools protocol: a WebSocket on the loopback
address, spoken here with the few frames the protocol needs, so nothing
beyond the standard library is used. The pages are opened as written, from
their files.
"""
import base64
import json
import os
import pathlib
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

TIMEOUT = 30.0


class WebSocket:
    """A client for text messages over one WebSocket connection."""

    def __init__(self, url):
        assert url.startswith("ws://")
        hostport, _, path = url[len("ws://"):].partition("/")
        host, _, port = hostport.rpartition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=TIMEOUT)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self._recv()
        head, _, self.buffer = self.buffer.partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("WebSocket handshake refused: " + head.decode(errors="replace"))

    def _recv(self):
        data = self.sock.recv(65536)
        if not data:
            raise RuntimeError("the browser closed the connection")
        return data

    def _take(self, n):
        while len(self.buffer) < n:
            self.buffer += self._recv()
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])  # a final text frame
        n = len(payload)
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def receive(self):
        message = b""
        while True:
            b0, b1 = self._take(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8))[0]
            mask = self._take(4) if b1 & 0x80 else None
            payload = self._take(n)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            opcode = b0 & 0x0F
            if opcode == 0x8:
                raise RuntimeError("the browser closed the connection")
            if opcode in (0x9, 0xA):  # ping, pong: nothing to answer for this use
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class DevTools:
    def __init__(self, url):
        self.ws = WebSocket(url)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.receive())
            if msg.get("id") == self.next_id:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"script failed: {result['exceptionDetails']}")
        return result["result"].get("value")


def start_chromium(binary, profile):
    args = [binary, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
            "--no-first-run", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", f"--user-data-dir={profile}", "--remote-debugging-port=0",
            "--remote-debugging-address=127.0.0.1", "--window-size=800,600", "about:blank"]
    # Its own process group, so that its helpers (zygotes, renderers, the
    # storage service) can be ended with it before the profile is removed.
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            start_new_session=True)
    # Chromium writes the port it chose into the profile folder.
    port_file = pathlib.Path(profile) / "DevToolsActivePort"
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise RuntimeError("chromium ended at start: " + proc.stderr.read().decode(errors="replace")[-2000:])
        if port_file.exists():
            lines = port_file.read_text().split("\n")
            if lines and lines[0].strip().isdigit():
                return proc, int(lines[0])
        time.sleep(0.1)
    stop_chromium(proc)
    raise RuntimeError("chromium did not open its DevTools port")


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def stop_chromium(proc):
    """Ends the browser and every helper process it started."""
    pgid = proc.pid
    for sig, grace in ((signal.SIGTERM, 10.0), (signal.SIGKILL, 10.0)):
        try:
            os.killpg(pgid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            continue
        deadline = time.monotonic() + grace
        while group_alive(pgid) and time.monotonic() < deadline:
            time.sleep(0.05)
        if not group_alive(pgid):
            return
    proc.wait()


def page_target(port):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=TIMEOUT) as r:
            for t in json.load(r):
                if t.get("type") == "page" and "webSocketDebuggerUrl" in t:
                    return t["webSocketDebuggerUrl"]
        time.sleep(0.1)
    raise RuntimeError("chromium shows no page")


# What is under each probe: the element, its link and the map it belongs to.
# Points are in picture pixels from the picture's top-left corner; the
# middle of the pixel is probed.
PROBE_SCRIPT = """
(() => {
  const img = document.images[0];
  const box = img.getBoundingClientRect();
  return %s.map(([x, y]) => {
    const el = document.elementFromPoint(box.left + x + 0.5, box.top + y + 0.5);
    if (!el) return {tag: null};
    return {tag: el.tagName, href: el.getAttribute('href'), shape: el.getAttribute('shape'),
            map: el.parentElement ? el.parentElement.getAttribute('name') : null};
  });
})()
"""


def check_page(devtools, folder, page, manifest, read_as):
    url = pathlib.Path(folder, page["file"]).as_uri()
    devtools.call("Page.navigate", url=url)
    deadline = time.monotonic() + TIMEOUT
    probed = page.get("probed", True)
    ready = "location.href === %s && document.readyState === 'complete'" % json.dumps(url)
    if probed:
        ready += (" && document.images.length === 1 && document.images[0].complete && "
                  "document.images[0].naturalWidth > 0")
    probes = manifest["probes"] if probed else []
    checks = len(probes) + ("altEndsWith" in page) + ("sameCharsetAs" in page)
    while not devtools.evaluate(ready):
        if time.monotonic() > deadline:
            print(f"FAIL {page['file']}: the page or its picture did not load")
            return checks, [page["file"]] * checks
        time.sleep(0.05)

    failures = []
    charset = devtools.evaluate("document.characterSet")
    read_as[page["file"]] = charset
    if "charset" in page and charset != page["charset"]:
        failures.append(f"{page['file']}: read as {charset}, not {page['charset']}")
    if "sameCharsetAs" in page:
        before = read_as.get(page["sameCharsetAs"])
        ok = charset == before
        print(("ok   " if ok else "FAIL ") + f"{page['file']}: read as {charset}, as {page['sameCharsetAs']} is")
        if not ok:
            failures.append(f"{page['file']}: read as {charset}, {page['sameCharsetAs']} as {before}")
    if "altEndsWith" in page:
        # The letters typed into the first area's ALT, whatever charset the
        # browser took the page for.
        alt = devtools.evaluate("(() => { const a = document.querySelector('area');"
                                " return a ? a.getAttribute('alt') : null; })()")
        ok = alt is not None and alt.endswith(page["altEndsWith"])
        print(("ok   " if ok else "FAIL ") + f"{page['file']} (read as {charset}): the ALT ends with "
              f"{page['altEndsWith']!r}; found {alt!r}")
        if not ok:
            failures.append(f"{page['file']}: ALT {alt!r}")
    if not probed:
        return checks, failures
    box = devtools.evaluate("(() => { const r = document.images[0].getBoundingClientRect();"
                            " return [r.width, r.height]; })()")
    if box != [manifest["width"], manifest["height"]]:
        failures.append(f"{page['file']}: the picture is {box}, not "
                        f"{manifest['width']} x {manifest['height']}")
    found = devtools.evaluate(PROBE_SCRIPT % json.dumps([[p["x"], p["y"]] for p in probes]))
    for p, f in zip(probes, found):
        where = f"{page['file']} ({p['x']},{p['y']}) {p['why']}"
        expect = p["expect"]
        prefix = page.get("linkPrefix", "")
        if expect == "default" and not page["defaultArea"]:
            ok = f["tag"] == "IMG"
            wanted = "the picture itself"
        elif expect == "default":
            ok = f["tag"] == "AREA" and f["shape"] == "default" and f["href"] == prefix + "default.html"
            wanted = "the default area"
        else:
            ok = f["tag"] == "AREA" and f["href"] == prefix + expect
            wanted = f"the area linking to {prefix + expect}"
        if ok and f["tag"] == "AREA" and f["map"] != page["map"]:
            ok = False
        print(("ok   " if ok else "FAIL ") + f"{where}: {wanted}; found {f}")
        if not ok:
            failures.append(where)
    return checks, failures


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    writer = sys.argv[1]
    chromium = os.environ.get("ZENTAR_CHROMIUM") or shutil.which("chromium")
    if not chromium:
        print("FAIL: chromium is not installed (Debian package chromium; ./dev.sh test installs it)")
        return 1

    # A helper that outlived the group must not turn a passing run into a
    # failure while its files are being removed.
    with tempfile.TemporaryDirectory(prefix="zentar-browser-", ignore_cleanup_errors=True) as tmp:
        folder = os.path.join(tmp, "site")
        subprocess.run([writer, folder], check=True)
        manifest = json.loads(pathlib.Path(folder, "manifest.json").read_text(encoding="utf-8"))
        profile = os.path.join(tmp, "profile")
        os.mkdir(profile)
        proc, port = start_chromium(chromium, profile)
        devtools = None
        try:
            devtools = DevTools(page_target(port))
            devtools.call("Page.enable")
            checks, failures = 0, []
            read_as = {}
            for page in manifest["pages"]:
                n, failed = check_page(devtools, folder, page, manifest, read_as)
                checks += n
                failures += failed
        finally:
            if devtools:
                devtools.ws.close()
            stop_chromium(proc)

    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
