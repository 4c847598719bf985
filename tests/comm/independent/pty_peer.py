#!/usr/bin/env python3
"""The far end of a serial line for the serial component's tests: a pseudo
terminal whose line settings are read from the kernel (TCGETS2 on the
master, which reports the slave's settings) and whose data is echoed back.

    pty_peer.py LOG

Prints the slave's path on one line; then, until the port is closed after
it was opened, logs each new line setting as
    settings <baud> <data bits> <parity N|O|E|M|S> <stop bits 1|2>
and echoes every byte; at the end writes
    received <hex of every byte received>
"""
import fcntl
import os
import select
import struct
import sys
import time

TCGETS2 = 0x802C542A
CSIZE, CSTOPB, PARENB, PARODD, CMSPAR = 0o60, 0o100, 0o400, 0o1000, 0o10000000000
SIZES = {0o0: 5, 0o20: 6, 0o40: 7, 0o60: 8}


def settings(fd):
    raw = fcntl.ioctl(fd, TCGETS2, bytes(44))
    _, _, cflag, _ = struct.unpack_from("<4I", raw)
    _, ospeed = struct.unpack_from("<2I", raw, 36)
    if not cflag & PARENB:
        parity = "N"
    elif cflag & CMSPAR:
        parity = "M" if cflag & PARODD else "S"
    else:
        parity = "O" if cflag & PARODD else "E"
    return "%d %d %s %d" % (ospeed, SIZES[cflag & CSIZE], parity, 2 if cflag & CSTOPB else 1)


def main():
    master, slave = os.openpty()
    path = os.ttyname(slave)
    initial = settings(master)
    os.close(slave)
    print(path, flush=True)
    log, received, last, opened = [], bytearray(), initial, False
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        now = settings(master)
        if now != last:
            log.append("settings " + now)
            last, opened = now, True
        r, _, _ = select.select([master], [], [], 0.001)
        if not r:
            continue
        try:
            data = os.read(master, 4096)
        except OSError:
            data = b""
        if not data:
            if opened:
                break  # the port was closed
            time.sleep(0.001)
            continue
        opened = True
        received += data
        os.write(master, data)
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(log + ["received " + received.hex()]) + "\n")


if __name__ == "__main__":
    main()
