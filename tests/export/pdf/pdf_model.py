#!/usr/bin/env python3
"""Independent checks of an exported PDF, written from the format's rules
and the system's own font files, not from our C++:

  security FILE USER OWNER   the standard security handler, revision 3:
      the owner and user values and the document key computed here from the
      passwords, the permission value and the file identifier (MD5 from
      hashlib, RC4 in a few lines) must be the file's /O and /U and the key
      qpdf derives; every stream and string enciphered with its object's key
      must decipher here to what qpdf reads with the password.
  fonts FILE                 every composite font against its TrueType
      program (fontTools): the /W widths are the program's advances in
      1/1000 em, the ToUnicode map sends each glyph to characters that the
      program's character map sends to that glyph, and the descriptor's
      box, ascent, descent, average and largest width are the program's;
      every page lists the fonts its text selects, and none that neither it
      nor an earlier page uses.

Prints one line per finding and "ok" or "FAIL" last; exit status 1 on a
failure."""
import hashlib
import json
import re
import subprocess
import sys
import zlib

PAD = bytes([0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
             0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A])

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for b in data:
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 255])
    return bytes(out)


def md5(data):
    return hashlib.md5(data).digest()


def pad(password):
    return (password + PAD)[:32]


def qpdf_json(path, password=None):
    cmd = ["qpdf", "--json=2", "--json-key=qpdf", "--json-key=encrypt", "--show-encryption-key"]
    if password is not None:
        cmd.append("--password=" + password)
    cmd.append(path)
    r = subprocess.run(cmd, capture_output=True)
    if r.returncode not in (0, 3):
        fail("qpdf --json: " + r.stderr.decode(errors="replace"))
        sys.exit(1)
    return json.loads(r.stdout)


def objects_of(doc):
    out = {}
    for entry in doc["qpdf"][1:]:
        for key, value in entry.items():
            m = re.fullmatch(r"obj:(\d+) 0 R", key)
            if m:
                out[int(m.group(1))] = value
            elif key == "trailer":
                out["trailer"] = value
    return out


def pdf_bytes(value):
    """The bytes of a JSON string of qpdf: u: text (PDFDoc or UTF-16), b: hex."""
    if value.startswith("b:"):
        return bytes.fromhex(value[2:])
    return value[2:].encode("utf-8")


def raw_objects(path):
    """Object number -> (dictionary text, raw stream bytes or None), read straight from the file."""
    data = open(path, "rb").read()
    out = {}
    for m in re.finditer(rb"(?:^|[\r\n])(\d+) 0 obj\r?\n", data):
        number = int(m.group(1))
        start = m.end()
        end = data.find(b"endobj", start)
        body = data[start:end]
        s = body.find(b"stream\r\n")
        if s < 0:
            s = body.find(b"stream\n")
        if s >= 0 and b"/Length" in body[:s]:
            length = int(re.search(rb"/Length (\d+)", body[:s]).group(1))
            begin = s + (8 if body[s + 6:s + 8] == b"\r\n" else 7)
            out[number] = (body[:s], body[begin:begin + length])
        else:
            out[number] = (body, None)
    return out


def check_security(path, user, owner):
    doc = qpdf_json(path, user)
    enc = doc["encrypt"]
    if not enc.get("encrypted"):
        fail("not encrypted")
        return
    params = enc["parameters"]
    objs = objects_of(doc)
    trailer = objs["trailer"]["value"]
    encrypt_ref = trailer["/Encrypt"]
    encrypt_number = int(encrypt_ref.split()[0]) if isinstance(encrypt_ref, str) else None
    encrypt = objs[encrypt_number]["value"] if encrypt_number else encrypt_ref
    file_id = pdf_bytes(trailer["/ID"][0])
    p = encrypt["/P"]
    checks = [("/Filter", encrypt["/Filter"], "/Standard"), ("/V", encrypt["/V"], 2), ("/R", encrypt["/R"], 3),
              ("/Length", encrypt["/Length"], 128), ("identifier bytes", len(file_id), 16)]
    for what, got, want in checks:
        if got != want:
            fail("%s is %r, not %r" % (what, got, want))
    u_pw, o_pw = user.encode("cp1251"), (owner or user).encode("cp1251")
    # owner value
    k = md5(pad(o_pw))
    for _ in range(50):
        k = md5(k)
    o_value = rc4(k, pad(u_pw))
    for i in range(1, 20):
        o_value = rc4(bytes(b ^ i for b in k), o_value)
    # document key
    key = md5(pad(u_pw) + o_value + (p & 0xFFFFFFFF).to_bytes(4, "little") + file_id)
    for _ in range(50):
        key = md5(key)
    # user value
    u_value = rc4(key, md5(PAD + file_id))
    for i in range(1, 20):
        u_value = rc4(bytes(b ^ i for b in key), u_value)
    u_value += bytes(16)
    if pdf_bytes(encrypt["/O"]) != o_value:
        fail("/O differs from the value computed from the passwords")
    if pdf_bytes(encrypt["/U"]) != u_value:
        fail("/U differs from the value computed from the passwords")
    if params.get("key") and params["key"] != key.hex():
        fail("qpdf's key %s is not ours %s" % (params["key"], key.hex()))
    print("security: P=%d key=%s" % (p, key.hex()))

    # Every stream and string, deciphered here, against qpdf's reading.
    raw = raw_objects(path)
    streams = strings = 0
    for number, (head, stream) in raw.items():
        if number not in objs or number == encrypt_number:
            continue
        okey = md5(key + number.to_bytes(4, "little")[:3] + b"\0\0")
        entry = objs[number]
        if stream is not None and "stream" in entry:
            plain = rc4(okey, stream)
            if b"/FlateDecode" in head:
                plain = zlib.decompress(plain)
            r = subprocess.run(["qpdf", "--password=" + user, "--show-object=%d" % number, "--filtered-stream-data",
                                path], capture_output=True)
            if r.stdout != plain:
                fail("stream %d deciphers to other bytes than qpdf reads" % number)
            streams += 1
        for m in re.finditer(rb"/(Title|Author|Subject|Keywords|Creator|Producer|CreationDate|URI) \(((?:[^\\)]|\\.)*)\)",
                             head):
            text = re.sub(rb"\\(.)", lambda e: {b"n": b"\n", b"r": b"\r"}.get(e.group(1), e.group(1)), m.group(2))
            plain = rc4(okey, text)
            value = entry["value"]
            want = value.get("/" + m.group(1).decode()) if isinstance(value, dict) else None
            if m.group(1) == b"URI":
                want = value.get("/A", {}).get("/URI") if isinstance(value, dict) else None
            if want is None:
                continue
            if pdf_bytes(want) != plain and want[2:] != plain.decode("utf-16-be", errors="replace").lstrip("\ufeff"):
                fail("string %s of object %d deciphers to %r, qpdf reads %r" % (m.group(1), number, plain, want))
            strings += 1
    # Every string qpdf reads with the password is text: one written in clear
    # deciphers to bytes, which qpdf gives as "b:" (/Registry <1d2d1c6a92>).
    def texts(value, where):
        if isinstance(value, str):
            if value.startswith("b:"):
                fail("%s reads as the bytes %s: written in clear?" % (where, value[2:]))
        elif isinstance(value, dict):
            for k, v in value.items():
                texts(v, where + " " + k)
        elif isinstance(value, list):
            for v in value:
                texts(v, where)
    for number, entry in objs.items():
        if number == "trailer" or number == encrypt_number:
            continue
        texts(entry.get("value", entry.get("stream", {}).get("dict")), "object %d" % number)
    print("security: %d streams and %d strings deciphered" % (streams, strings))
    if streams == 0 or strings == 0:
        fail("nothing enciphered was found to check")


def check_fonts(path, reference):
    from fontTools.ttLib import TTFont
    doc = qpdf_json(path)
    objs = objects_of(doc)
    fonts = 0
    for number, entry in objs.items():
        value = entry.get("value") if isinstance(entry, dict) else None
        if not isinstance(value, dict) or value.get("/Subtype") != "/Type0":
            continue
        fonts += 1
        base = value["/BaseFont"]
        for what, got, want in [("encoding", value.get("/Encoding"), "/Identity-H")]:
            if got != want:
                fail("%s: %s %r" % (base, what, got))
        cid = objs[int(value["/DescendantFonts"][0].split()[0])]["value"]
        desc = objs[int(cid["/FontDescriptor"].split()[0])]["value"]
        if cid.get("/Subtype") != "/CIDFontType2":
            fail("%s: descendant %r" % (base, cid.get("/Subtype")))
        if "/FontFile2" in desc:
            program = subprocess.run(["qpdf", "--show-object=" + desc["/FontFile2"].split()[0],
                                      "--filtered-stream-data", path], capture_output=True).stdout
            open(path + ".ttf", "wb").write(program)
            font = TTFont(path + ".ttf")
        else:
            name = base.lstrip("/").split("+")[-1].replace("#20", " ")
            if name not in reference:
                fail("%s: no program and no reference file" % base)
                continue
            font = TTFont(reference[name])
        upem = font["head"].unitsPerEm
        scale = 1000.0 / upem
        order = font.getGlyphOrder()
        hmtx = font["hmtx"]
        # /W as written: gid [w] pairs
        w = cid["/W"]
        widths = {}
        i = 0
        while i < len(w):
            widths[w[i]] = w[i + 1][0]
            i += 2
        for gid, width in widths.items():
            want = hmtx[order[gid]][0] * scale
            if abs(width - want) > 1:
                fail("%s: glyph %d width %s, the program's %.1f" % (base, gid, width, want))
        # ToUnicode
        cmap_stream = subprocess.run(["qpdf", "--show-object=" + value["/ToUnicode"].split()[0],
                                      "--filtered-stream-data", path], capture_output=True).stdout.decode("latin1")
        chars = font.getBestCmap()
        mapped = 0
        pairs = []
        for block in re.findall(r"beginbfchar(.*?)endbfchar", cmap_stream, re.S):
            pairs += re.findall(r"<([0-9A-F]{4})> <([0-9A-F]+)>", block)
        for g, u in pairs:
            gid = int(g, 16)
            text = bytes.fromhex(u).decode("utf-16-be")
            if gid not in widths:
                fail("%s: mapped glyph %d has no width" % (base, gid))
            # Glyph 0 stands for every character the program lacks: tied to
            # one of them it would give that one for all.
            if gid == 0:
                fail("%s: glyph 0 mapped to %r" % (base, text))
            if len(text) == 1 and order[gid] != chars.get(ord(text)):
                fail("%s: glyph %d (%s) mapped to %r, whose glyph is %s" % (base, gid, order[gid], text,
                                                                          chars.get(ord(text))))
            mapped += 1
        if mapped != len(widths) - (0 in widths):
            fail("%s: %d glyphs, %d mapped" % (base, len(widths), mapped))
        # Descriptor against the program's tables.
        head, hhea, os2 = font["head"], font["hhea"], font["OS/2"]
        bbox = [round(v * scale) for v in (head.xMin, head.yMin, head.xMax, head.yMax)]
        if any(abs(a - b) > 1 for a, b in zip(desc["/FontBBox"], bbox)):
            fail("%s: /FontBBox %r, the program's %r" % (base, desc["/FontBBox"], bbox))
        for key, want in [("/Ascent", os2.sTypoAscender * scale), ("/Descent", os2.sTypoDescender * scale),
                          ("/AvgWidth", os2.xAvgCharWidth * scale), ("/MxWidth", hhea.advanceWidthMax * scale),
                          ("/CapHeight", (os2.usWinAscent + os2.usWinDescent) * scale),
                          ("/StemV", round((os2.usWeightClass / 65.0) ** 2) + 50),
                          ("/ItalicAngle", font["post"].italicAngle)]:
            if abs(desc[key] - want) > 1:
                fail("%s: %s %r, the program's %.1f" % (base, key, desc[key], want))
        print("fonts: %s: %d glyphs, %d mapped, upem %d" % (base, len(widths), mapped, upem))
    # Page resources: every font a page's text selects is among its fonts,
    # and a page lists only fonts that it or an earlier page uses.
    root = objs[int(objs["trailer"]["value"]["/Root"].split()[0])]["value"]
    kids = objs[int(root["/Pages"].split()[0])]["value"]["/Kids"]
    pages = [objs[int(ref.split()[0])]["value"] for ref in kids]
    used_so_far = set()
    for index, page in enumerate(pages):
        declared = set(page.get("/Resources", {}).get("/Font", {}))
        content = subprocess.run(["qpdf", "--show-object=" + page["/Contents"].split()[0], "--filtered-stream-data",
                                  path], capture_output=True).stdout.decode("latin1")
        used = set(re.findall(r"(/F\d+) \d+ Tf", content))
        used_so_far |= used
        if not used <= declared:
            fail("page %d selects fonts it does not list: %s" % (index + 1, sorted(used - declared)))
        if not declared <= used_so_far:
            fail("page %d lists fonts no page up to it uses: %s" % (index + 1, sorted(declared - used_so_far)))
    print("fonts: %d fonts, %d pages" % (fonts, len(pages)))


def main():
    what, path = sys.argv[1], sys.argv[2]
    if what == "security":
        check_security(path, sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "")
    else:
        reference = dict(a.split("=", 1) for a in sys.argv[3:])
        check_fonts(path, reference)
    print("FAIL" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
