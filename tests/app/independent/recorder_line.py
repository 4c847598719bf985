#!/usr/bin/env python3
"""A recorder on a network serial port (RFC 2217), written from the protocol
description alone: it shares no code and no tables with the program or with
the simulated recorder of tests/support, so the bytes the program puts on
the wire are measured against something else than our own model.

    recorder_line.py SCENARIO.json LOG SERVED_FOLDER

It listens on 127.0.0.1 (a free port), prints "PORT <n>" on one line, serves
one connection and, when the program closes it, writes LOG (one fact a line,
see write_log): every
request frame it recognised (bytes, arrival time of each byte in ms), the
line settings and control lines the program set, and what it found wrong.
Each process it sent whole is written to SERVED_FOLDER under the name the
archive file must have (YYMMDD_HHMM.bin), so a test compares the program's
archive with what really went over the line.

The scenario (JSON) holds:
  version       10-character firmware text
  device_type   3 characters
  slot_base     slot number of the first directory entry (positions count on)
  processes     list of {second, minute, hour, day, month, year, points,
                period, channels, address, sht21}
  no_process    positions answered with the single byte FF
  no_process_once  the same for the first request of each position only
  pace          [bytes, ms]: records come in pieces of so many bytes with
                that pause between them
  cut           {position: records}: the first request of that position
                stops after so many records (a pulled cable)
  bad_header_once  positions whose first header answer has a wrong checksum
  trickle_version  [pieces, gap_ms]: the version answer comes in that many
                pieces with that silence between them
  version_delay_ms  silence before the first version answer
  clock_answers    bytes answering the clock requests in turn (then 02)
  clear_answers    bytes answering the archive clear requests in turn (then 08)
  start_answers, stop_answers  two-byte answers (hex) to 0D and 0E in turn
  bad_directory_once  the first directory's final checksum is wrong
  directory_counts    process counts the directory answers give in turn
                      (then the real one); 0 or 50 and more send no headers
  deletion_checksums  "bad" answers a deletion request with a wrong checksum
                      (once per entry, in turn)
  confirm_prefix      bytes sent before the 07 that confirms a deletion
"""
import json
import os
import queue
import random
import socket
import struct
import sys
import threading
import time

IAC, SE, SB, WILL, WONT, DO, DONT = 255, 240, 250, 251, 252, 253, 254
COM_PORT = 44


def checksum(data, reg=0x5AA5):
    """16-bit shift register: bits fed least significant first, feedback from
    bits 15, 11, 8 and 6."""
    for byte in data:
        for i in range(8):
            b = (byte >> i) & 1
            f = b ^ (reg >> 15 & 1) ^ (reg >> 11 & 1) ^ (reg >> 8 & 1) ^ (reg >> 6 & 1)
            reg = ((reg << 1) | f) & 0xFFFF
    return reg


def cs_bytes(value):
    return bytes([value & 0xFF, value >> 8])


assert checksum(b"\x01\xFE") == 0x68E9
assert checksum(b"\x01\xFE\x00") == 0xE940
assert checksum(b"") == 0x5AA5


class Line:
    """The Telnet side: data bytes with their arrival times into a queue,
    COM-PORT-OPTION requests answered, CTS following RTS."""

    def __init__(self, conn, log):
        self.conn = conn
        self.log = log
        self.inbox = queue.Queue()
        self.lock = threading.Lock()
        self.rts = True
        self.dtr = True
        self.t0 = time.monotonic()
        threading.Thread(target=self.reader, daemon=True).start()

    def now_ms(self):
        return (time.monotonic() - self.t0) * 1000.0

    def raw(self, data):
        with self.lock:
            try:
                self.conn.sendall(bytes(data))
            except OSError:
                pass

    def send(self, data):
        self.raw(bytes(data).replace(b"\xff", b"\xff\xff"))

    def notify_modem(self):
        # CTS follows RTS; DSR stays off.
        state = 0x10 if self.rts else 0x00
        self.raw([IAC, SB, COM_PORT, 107, state, IAC, SE])

    def subnegotiation(self, payload):
        if len(payload) < 1 or payload[0] != COM_PORT:
            return
        cmd, value = payload[1], list(payload[2:])
        line = self.log["line"]
        named = {1: "baud", 2: "datasize", 3: "parity", 4: "stopsize"}
        if cmd in named and value:
            v = struct.unpack(">I", bytes(value))[0] if cmd == 1 and len(value) == 4 else value[0]
            line[named[cmd]] = v
            self.log["settings"].append("%s %d" % (named[cmd], v))
        elif cmd == 5 and value:
            v = value[0]
            if v in (11, 12):
                self.rts = v == 11
            if v in (8, 9):
                self.dtr = v == 8
            self.log["control"].append([round(self.now_ms(), 1), {8: "DTR+", 9: "DTR-", 11: "RTS+", 12: "RTS-"}.get(v, v)])
            self.raw([IAC, SB, COM_PORT, 105, v, IAC, SE])
            if v in (11, 12, 8, 9):
                self.notify_modem()
            return
        elif cmd == 12 and value:
            self.log["purges"] += 1
        # Every request is answered with its own value, as a server does.
        self.raw([IAC, SB, COM_PORT, cmd + 100] + [x for v in value for x in ([v, v] if v == IAC else [v])] + [IAC, SE])

    def reader(self):
        state, sub, pending = "data", [], None
        answered = set()
        while True:
            try:
                chunk = self.conn.recv(4096)
            except OSError:
                chunk = b""
            if not chunk:
                self.inbox.put(None)
                return
            t = self.now_ms()
            for c in chunk:
                if state == "data":
                    if c == IAC:
                        state = "iac"
                    else:
                        self.inbox.put((t, c))
                elif state == "iac":
                    if c == IAC:
                        self.inbox.put((t, c))
                        state = "data"
                    elif c in (WILL, WONT, DO, DONT):
                        pending, state = c, "opt"
                    elif c == SB:
                        sub, state = [], "sb"
                    else:
                        state = "data"
                elif state == "opt":
                    key = (pending, c)
                    if key not in answered:
                        answered.add(key)
                        if pending == WILL:
                            self.raw([IAC, DO if c in (0, 3, COM_PORT) else DONT, c])
                        elif pending == DO:
                            self.raw([IAC, WILL if c in (0, 3) else WONT, c])
                    state = "data"
                elif state == "sb":
                    if c == IAC:
                        state = "sbiac"
                    else:
                        sub.append(c)
                elif state == "sbiac":
                    if c == SE:
                        self.subnegotiation(sub)
                        state = "data"
                    else:
                        sub.append(c)
                        state = "sb"


class Recorder:
    def __init__(self, scenario, line, log, served):
        self.s = scenario
        self.line = line
        self.log = log
        self.served = served
        self.rng = random.Random(scenario.get("seed", 1))
        self.procs = []
        for p in scenario["processes"]:
            self.procs.append(dict(p, data=self.samples(p)))
        self.cut = {int(k): v for k, v in scenario.get("cut", {}).items()}
        self.bad_once = set(scenario.get("bad_header_once", []))
        self.no_process = set(scenario.get("no_process", []))
        self.no_process_once = set(scenario.get("no_process_once", []))
        self.pushback = []

    def samples(self, p):
        n = p["points"] * p["channels"] * 2
        # Bytes the Telnet layer must escape, and ones that look like frames.
        data = bytearray(self.rng.randrange(256) for _ in range(n))
        for i in range(0, n - 1, 37):
            data[i] = 0xFF
        return bytes(data)

    def header(self, pos):
        p = self.procs[pos]
        word = p["address"] | (p.get("sht21", 0) << 21) | ((self.s.get("slot_base", 0) + pos) << 24)
        return struct.pack("<IBBBBBBHBBH", word, p["second"], p["minute"], p["hour"], p["day"], p["month"],
                           p["year"] - 2000, p["points"], p["period"], p["channels"], 0)

    def error(self, text):
        self.log["errors"].append("%.1f ms: %s" % (self.line.now_ms(), text))

    def get(self, timeout=None):
        if self.pushback:
            return self.pushback.pop(0)
        try:
            item = self.line.inbox.get(timeout=timeout)
        except queue.Empty:
            return "timeout"
        if item is None:
            raise EOFError
        return item

    def frame(self, first, count, name):
        """Reads the rest of a request (count bytes after the two already
        taken) and records it with its byte times."""
        items = list(first)
        for _ in range(count):
            it = self.get(timeout=1.0)
            if it == "timeout":
                self.error("%s: request cut short after %d bytes" % (name, len(items)))
                break
            items.append(it)
        times = [t for t, _ in items]
        data = bytes(b for _, b in items)
        self.log["frames"].append({"t": round(times[0], 1), "hex": data.hex(),
                                   "gaps": [round(b - a, 2) for a, b in zip(times, times[1:])]})
        return data

    def run(self):
        while True:
            a = self.get()
            b = self.get(timeout=1.0)
            if b == "timeout":
                self.error("single byte %02x" % a[1])
                continue
            if a[1] ^ b[1] != 0xFF:
                self.error("stray byte %02x" % a[1])
                self.pushback.insert(0, b)
                continue
            handler = getattr(self, "cmd_%02x" % a[1], None)
            if handler is None:
                self.frame([a, b], 0, "unknown")
                self.error("unknown command %02x" % a[1])
                continue
            handler([a, b])

    def follow_up(self, name):
        """The two bytes the program answers an offer with; None when it
        sends nothing or a new request instead (which is then served)."""
        items = []
        for _ in range(2):
            it = self.get(timeout=3.0)
            if it == "timeout":
                self.error("%s: no answer to the offer" % name)
                return None
            items.append(it)
        data = bytes(b for _, b in items)
        if data[0] ^ data[1] == 0xFF:
            self.pushback = items + self.pushback
            return None
        self.log["frames"].append({"t": round(items[0][0], 1), "hex": data.hex(),
                                   "gaps": [round(items[1][0] - items[0][0], 2)]})
        return data

    def cmd_01(self, first):
        self.frame(first, 0, "version")
        text = self.s.get("version", "27.03.2012").encode("ascii")
        reply = text + cs_bytes(checksum(b"\x01\xFE" + text))
        delay = self.s.pop("version_delay_ms", 0)
        if delay:
            time.sleep(delay / 1000.0)
        pieces, gap = self.s.get("trickle_version", [1, 0])
        self.s["trickle_version"] = [1, 0]  # only the first answer trickles
        size = -(-len(reply) // pieces)
        for i in range(0, len(reply), size):
            if i:
                time.sleep(gap / 1000.0)
            self.line.send(reply[i:i + size])

    def cmd_11(self, first):
        self.frame(first, 0, "device type")
        t = self.s.get("device_type", "1A0").encode("ascii")
        self.line.send(t + cs_bytes(checksum(b"\x11\xEE" + t)))

    def cmd_02(self, first):
        data = self.frame(first, 8, "clock")
        if len(data) == 10 and checksum(data[:8]) == data[8] | data[9] << 8:
            self.log["clock"].append(list(data[2:8]))
            answers = self.s.get("clock_answers", [])
            self.line.send(bytes([answers.pop(0) if answers else 2]))
        else:
            self.error("clock frame with a wrong checksum: " + data.hex())
            self.line.send(b"\x00")

    def cmd_05(self, first):
        self.frame(first, 0, "directory")
        battery = self.s.get("battery", [3300, 3400, 120, 60])
        counts = self.s.get("directory_counts", [])
        count = counts.pop(0) if counts else len(self.procs)
        body = struct.pack("<4HBB", *battery, count, 0x5A)
        reg = checksum(b"\x05\xFA" + body)
        self.line.send(body + cs_bytes(reg))
        if count == 0 or count >= 50:
            return
        ans = self.follow_up("directory")
        if ans != b"\x05\x05":
            self.error("directory not accepted: %s" % (ans.hex() if ans else "nothing"))
            return
        headers = b"".join(self.header(i) for i in range(count))
        final = checksum(headers, reg)
        if self.s.pop("bad_directory_once", False):
            final ^= 0x8001
        self.line.send(headers + cs_bytes(final))

    def cmd_06(self, first):
        data = self.frame(first, 1, "process header")
        if len(data) < 3:
            return
        pos = data[2] - self.s.get("slot_base", 0)
        if pos in self.no_process_once:
            self.no_process_once.discard(pos)
            self.line.send(b"\xFF")
            return
        if pos in self.no_process or not 0 <= pos < len(self.procs):
            self.line.send(b"\xFF")
            return
        h = self.header(pos)
        cs = checksum(data[:3] + h)
        if pos in self.bad_once:
            self.bad_once.discard(pos)
            cs ^= 0x0101
        self.line.send(h + cs_bytes(cs))
        ans = self.follow_up("process %d" % pos)
        if ans == b"\x00\x00" or ans is None:
            return
        if ans != b"\x06\x06":
            self.error("process %d: offer answered with %s" % (pos, ans.hex()))
            return
        p = self.procs[pos]
        data = p["data"]
        if pos in self.cut:
            records = self.cut.pop(pos)
            self.line.send(data[:records * p["channels"] * 2])
            return
        # At most a few hundred bytes at a time, as a line would bring them.
        chunk, pause = self.s.get("pace", [256, 0])
        for i in range(0, len(data), chunk):
            if i and pause:
                time.sleep(pause / 1000.0)
            self.line.send(data[i:i + chunk])
        name = "%02d%02d%02d_%02d%02d.bin" % (p["year"] - 2000, p["month"], p["day"], p["hour"], p["minute"])
        with open(os.path.join(self.served, name), "wb") as f:
            f.write(h + data)

    def cmd_08(self, first):
        data = self.frame(first, 2, "archive clear")
        if len(data) == 4 and checksum(data[:2]) == data[2] | data[3] << 8:
            answers = self.s.get("clear_answers", [])
            self.line.send(bytes([answers.pop(0) if answers else 8]))
        else:
            self.error("archive clear with a wrong checksum: " + data.hex())

    def start_stop(self, first, name, constants, key, default):
        data = self.frame(first, 2, name)
        if data[2:] != constants:
            self.error("%s with the constants %s" % (name, data[2:].hex()))
            return
        answers = self.s.get(key, [])
        self.line.send(bytes.fromhex(answers.pop(0) if answers else default))

    def cmd_0d(self, first):
        self.start_stop(first, "start", b"\x3F\x5A", "start_answers", "0d0d")

    def cmd_0e(self, first):
        self.start_stop(first, "stop", b"\xC0\xA5", "stop_answers", "0e0e")

    def cmd_07(self, first):
        data = self.frame(first, 1, "deletion")
        if len(data) < 3:
            return
        bad = self.s.get("deletion_checksums", [])
        if bad and bad.pop(0) == "bad":
            self.line.send(cs_bytes(checksum(data[:3]) ^ 0x0100))
            return
        self.line.send(cs_bytes(checksum(data[:3])))
        ans = self.follow_up("deletion")
        if ans != b"\x07\x07":
            self.error("deletion not confirmed: %s" % (ans.hex() if ans else "nothing"))
            return
        pos = data[2] - self.s.get("slot_base", 0)
        if 0 <= pos < len(self.procs):
            p = self.procs.pop(pos)
            self.log["deleted"].append("%02d%02d%02d_%02d%02d" % (p["year"] - 2000, p["month"], p["day"],
                                                                 p["hour"], p["minute"]))
        self.line.send(bytes(self.s.get("confirm_prefix", [])) + b"\x07")


def write_log(log, path):
    """One fact a line, for a reader without a JSON parser:
    frame <ms> <hex> <gaps between its bytes, ms, comma-separated, or ->
    line <setting> <last value> / set <setting> <value> (each in order)
    control <ms> <change> / clock <six bytes>
    deleted <name> / purges <n> / error <text>"""
    with open(path, "w") as f:
        for fr in log["frames"]:
            f.write("frame %.1f %s %s\n" % (fr["t"], fr["hex"], ",".join("%.2f" % g for g in fr["gaps"]) or "-"))
        for k, v in sorted(log["line"].items()):
            f.write("line %s %s\n" % (k, v))
        for c in log["settings"]:
            f.write("set %s\n" % c)
        for t, c in log["control"]:
            f.write("control %.1f %s\n" % (t, c))
        for c in log["clock"]:
            f.write("clock %s\n" % " ".join(map(str, c)))
        for d in log["deleted"]:
            f.write("deleted %s\n" % d)
        f.write("purges %d\n" % log["purges"])
        for e in log["errors"]:
            f.write("error %s\n" % e)


def main():
    scenario = json.load(open(sys.argv[1]))
    log_path, served = sys.argv[2], sys.argv[3]
    os.makedirs(served, exist_ok=True)
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    srv.settimeout(float(scenario.get("accept_timeout", 30)))
    log = {"frames": [], "errors": [], "line": {}, "control": [], "clock": [], "deleted": [], "purges": 0,
           "settings": []}
    try:
        conn, _ = srv.accept()
    except socket.timeout:
        log["errors"].append("nobody connected")
        write_log(log, log_path)
        return
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    line = Line(conn, log)
    rec = Recorder(scenario, line, log, served)
    try:
        rec.run()
    except EOFError:
        pass
    write_log(log, log_path)


if __name__ == "__main__":
    main()
