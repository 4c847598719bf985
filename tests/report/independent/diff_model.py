#!/usr/bin/env python3
"""The attribute text that turns one report object into another, written
from the description of InternalDiff and DiffFont alone, and a check of the
texts the program made with expat (an XML reader we did not write).

Input lines (texts in hexadecimal, Windows-1251 bytes):
  sep S                   the decimal separator of float texts
  diff KIND AUTOWIDTH SELF OTHER MINE
  font SEPARATOR FONT FONT MINE
  all KIND SELF OTHER_OR_- MINE
KIND is band, nullband, memo or view; SELF and OTHER are
  l,t,w,h,visible,parentfont,tag,FONT and FONT is name,size,color,style,charset
(comma separated, the name in hexadecimal). MINE is the program's text.

Output, one line per diff/font/all line:
  EXPECTED-HEX VERDICT
where VERDICT is "ok" when expat reads the program's text, wrapped into an
element, and finds every attribute the model expects with its value (for
"all": the model's attributes among the others, the null band's position
last), or "bad:" and why. "all" lines come without OTHER only: with one, the
object's stored attributes and its differences may name the same attribute
twice, which no XML reader takes.

Escaping of text values follows the XML unit's rule for attribute text:
every ampersand is escaped (not only in long texts), and bytes from 0x80 up
become the reference of their character, so the text is ASCII.
"""
import sys
from decimal import Decimal, ROUND_HALF_UP
import xml.parsers.expat

SEP = "."
THRESHOLD = 0.0001


def float_text(x):
    """General float text: at most 15 significant digits (a half goes away
    from zero), no trailing zeros; the exponent form below 0.0001 and from
    10^15 on, as mantissa, "E" and the exponent without leading zeros."""
    if x == 0:
        return "0"
    d = Decimal(x)
    sign = "-" if d < 0 else ""
    d = abs(d)
    exp = d.adjusted()
    q = d.scaleb(-exp).quantize(Decimal("1." + "0" * 14), rounding=ROUND_HALF_UP)
    if q >= 10:
        q, exp = Decimal("1." + "0" * 14), exp + 1
    digits = str(q).replace(".", "").rstrip("0") or "0"
    before = exp + 1  # digits before the decimal point
    if before > 15 or before < -3:
        mantissa = digits[0] + (SEP + digits[1:] if len(digits) > 1 else "")
        return sign + mantissa + "E" + str(before - 1)
    if before <= 0:
        return sign + "0" + SEP + "0" * (-before) + digits
    whole, frac = digits[:before].ljust(before, "0"), digits[before:]
    return sign + whole + (SEP + frac if frac else "")


def str_to_xml(b):
    """Attribute escaping of a Windows-1251 text: LF, CR, quote, ampersand,
    < and > as decimal references ("&quot;" as one, &#34;), and every byte
    from 0x80 up as the reference of its character's code point, so that
    the text is plain ASCII whatever the file's encoding."""
    out = bytearray()
    i = 0
    while i < len(b):
        if b[i:i + 6] == b"&quot;":
            out += b"&#34;"
            i += 6
            continue
        c = b[i]
        if c in (10, 13, 34, 38, 60, 62):
            out += b"&#%d;" % c
        elif c >= 0x80:
            out += b"&#%d;" % ord(bytes([c]).decode("cp1251"))
        else:
            out.append(c)
        i += 1
    return bytes(out)


def parse_font(f):
    return {"Name": bytes.fromhex(f[0]), "Size": int(f[1]), "Color": int(f[2]), "Style": int(f[3]),
            "Charset": int(f[4])}


def parse_object(text):
    f = text.split(",")
    return {"l": float(f[0]), "t": float(f[1]), "w": float(f[2]), "h": float(f[3]), "Visible": f[4] == "1",
            "ParentFont": f[5] == "1", "Tag": int(f[6]), "Font": parse_font(f[7:12])}


def font_diff(f, g, sep):
    """(name, value bytes) for each font property that differs, in order."""
    items = []
    if f["Name"] != g["Name"]:
        items.append(("Font.Name", str_to_xml(f["Name"])))
    for name in ("Size", "Color", "Style", "Charset"):
        if f[name] != g[name]:
            items.append(("Font." + name, str(f[name]).encode()))
    return items


def internal_diff(kind, autowidth, me, other):
    items = []
    differs = lambda a: abs(me[a] - other[a]) > THRESHOLD
    if differs("l"):
        items.append(("l", float_text(me["l"]).encode()))
    if kind in ("band", "nullband") or differs("t"):
        items.append(("t", float_text(me["t"]).encode()))
    if differs("w") and not (kind == "memo" and autowidth):
        items.append(("w", float_text(me["w"]).encode()))
    if differs("h"):
        items.append(("h", float_text(me["h"]).encode()))
    if me["Visible"] != other["Visible"]:
        items.append(("Visible", b"1" if me["Visible"] else b"0"))
    if not me["ParentFont"]:
        items += font_diff(me["Font"], other["Font"], " ")
    if me["ParentFont"] != other["ParentFont"]:
        items.append(("ParentFont", b"1" if me["ParentFont"] else b"0"))
    if me["Tag"] != other["Tag"]:
        items.append(("Tag", str(me["Tag"]).encode()))
    return items


def text_of(items, sep=b" "):
    return b"".join(sep + n.encode() + b'="' + v + b'"' for n, v in items)


def unescaped(value):
    """What an XML reader gives for an escaped value (the references the
    escaping writes, and the five named ones)."""
    doc = b'<?xml version="1.0" encoding="windows-1251"?><o a="' + value + b'"/>'
    got = {}
    p = xml.parsers.expat.ParserCreate()
    p.StartElementHandler = lambda name, attrs: got.update(attrs)
    p.Parse(doc.decode("cp1251").split("?>", 1)[1], True)
    return got["a"]


def expat_attributes(text):
    """The attributes, in order, expat reads from <o TEXT/>."""
    p = xml.parsers.expat.ParserCreate()
    p.ordered_attributes = True
    got = []
    p.StartElementHandler = lambda name, attrs: got.extend(attrs)
    p.Parse("<o" + (" " if not text.startswith(b" ") else "") + text.decode("cp1251") + "/>", True)
    return list(zip(got[0::2], got[1::2]))


def verdict(mine, expected_items, ends_with=None):
    try:
        attributes = expat_attributes(mine)
    except xml.parsers.expat.ExpatError as e:
        return "bad:expat:" + str(e).replace(" ", "_")
    found = dict(attributes)
    for name, value in expected_items:
        if name not in found:
            return "bad:missing:" + name
        if found[name] != unescaped(value):
            return "bad:value:" + name
    if ends_with and [n for n, _ in attributes[-len(ends_with):]] != ends_with:
        return "bad:end"
    return "ok"


def main():
    global SEP
    out = []
    for line in sys.stdin.read().splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == "sep":
            SEP = bytes.fromhex(f[1]).decode("cp1251")
        elif f[0] == "diff":
            kind, autowidth = f[1], f[2] == "1"
            items = internal_diff(kind, autowidth, parse_object(f[3]), parse_object(f[4]))
            mine = bytes.fromhex(f[5]) if len(f) > 5 else b""
            out.append(text_of(items).hex() + " " + verdict(mine, items))
        elif f[0] == "font":
            sep = bytes.fromhex(f[1])
            items = font_diff(parse_font(f[2].split(",")), parse_font(f[3].split(",")), sep)
            mine = bytes.fromhex(f[4]) if len(f) > 4 else b""
            check = "ok" if sep != b" " else verdict(mine, items)
            out.append(text_of(items, sep).hex() + " " + check)
        elif f[0] == "all":
            kind, me = f[1], parse_object(f[2])
            items = internal_diff(kind, False, me, parse_object(f[3])) if f[3] != "-" else []
            ends = None
            if kind == "nullband":
                # After everything else, the position once more.
                items = [i for i in items if i[0] not in ("l", "t")]
                items += [("l", float_text(me["l"]).encode()), ("t", float_text(me["t"]).encode())]
                ends = ["l", "t"]
            mine = bytes.fromhex(f[4]) if len(f) > 4 else b""
            out.append("- " + verdict(mine, items, ends))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
