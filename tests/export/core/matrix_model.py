#!/usr/bin/env python3
"""An independent model of the layout matrix's grid, written from the rules
alone (not from our C++): text objects are collected with their edges and
shared styles, pages move later objects down, and Prepare merges and splits
the edges, paints the objects in order, drops empty rows, gives every object
one rectangle of cells, cutting the others into fragments (the one-third
rule decides which fragment keeps the text; when none meets it, the first
fragment takes it rather than losing it), clones the frame sides that lie
on the cut object's outline and removes doubled sides.

Reads the layouts and the grids our matrix built (matrix_model_test.cpp
writes both) and prints every grid that differs; exit status 1 then.

Layout lines: "case N", "opt inaccuracy emptyLines whiteFill cropped
maxRowHeight maxColumnWidth frameOptimization", "obj left top width height
sides fill text", "shadowed" with the same and the shadow's width and
colour, "rect left top width height fill lineColour", "page", then the
matrix's own dump up to "end"."""
import sys

TRANSPARENT = 0x1FFFFFFF
TOP, LEFT, RIGHT, BOTTOM = 4, 1, 2, 8
MEMO_FONT = ("memo",)   # every memo of the layouts has the same font
SMALL_FONT = ("size 1",)  # the font of the strips, rectangles and edges the matrix makes
PLAIN_FONT = ("plain",)  # a new style's font: the white fill's


def fmt(v):
    return "%.4f" % v


class Model:
    def __init__(self, opts):
        (self.inacc, self.empty_lines, self.white_fill, self.cropped, self.max_row, self.max_col,
         self.frame_opt) = opts
        self.styles = []   # (font, sides, fill); font colour black for all
        self.records = []  # dicts
        self.xs, self.ys = [], []
        self.kept_xs, self.kept_ys = set(), set()  # the shadow strips' edges, never merged
        self.max_right = self.max_bottom = 0.0
        self.min_left = self.min_top = 99999.0
        self.page_top = 0.0

    def add_style(self, style):
        for i, s in enumerate(self.styles):
            if s == style:
                return i
        self.styles.append(style)
        return len(self.styles) - 1

    @staticmethod
    def add_pos(lst, v):
        if v in lst[-100:]:
            return
        lst.append(v)

    def add_shadowed(self, l, t, w, h, sides, fill, text, s, colour):
        """A text with a drop shadow: the text less the shadow, a strip right
        of it and one under it, in the shadow's colour. A width that rounds to
        no pixel is a strip one pixel wide outside the whole text. Each strip
        keeps the edges across its width, however narrow."""
        inset, across = (0.0, 1.0) if abs(s) <= 0.5 else (s, s)
        self.add_memo(l, t, w - inset, h - inset, sides, fill, text)
        o = self.add_memo(l + w - inset, t + inset, across, h - inset, 0, colour, "", SMALL_FONT)
        self.kept_xs.update((o["left"], o["left"] + o["width"]))
        o = self.add_memo(l + inset, t + h - inset, w - inset, across, 0, colour, "", SMALL_FONT)
        self.kept_ys.update((o["top"], o["top"] + o["height"]))

    def add_rect(self, l, t, w, h, fill, line_colour):
        """A rectangle: four edges when clear, else one framed filled text."""
        if fill != TRANSPARENT:
            self.add_memo(l, t, w, h, 15, fill, "", SMALL_FONT)
            return
        for el, et, ew, eh in ((l, t, w, 0), (l, t, 0, h), (l, t + h, w, 0), (l + w, t, 0, h)):
            side = LEFT if ew == 0 else TOP
            self.add_memo(el, et, ew or 1.0, eh or 1.0, side, line_colour, "", ("line",))

    def add_memo(self, l, t, w, h, sides, fill, text, font=MEMO_FONT):
        style = self.add_style((font, sides, fill))
        left = l if l >= 0 else 0.0
        top = t + self.page_top if t >= 0 else self.page_top
        o = dict(left=left, top=top, width=w, height=h, style=style, text=text, cut_from=None)
        self.max_bottom = max(self.max_bottom, top + h)
        self.max_right = max(self.max_right, left + w)
        self.min_left = min(self.min_left, left)
        self.min_top = min(self.min_top, top)
        self.add_pos(self.xs, left)
        self.add_pos(self.xs, left + w)
        self.add_pos(self.ys, top)
        self.add_pos(self.ys, top + h)
        self.records.append(dict(obj=o, cx=0, cy=0, sx=1, sy=1, settled=False))
        return o

    def add_page(self):
        self.page_top = self.max_bottom

    # ---- Prepare
    def order_pos(self, lst, limit, kept):
        lst.sort()
        i = 0
        while i <= len(lst) - 2:
            if lst[i + 1] == lst[i] or (self.inacc > lst[i + 1] - lst[i] and lst[i] not in kept):
                del lst[i]
            else:
                i += 1
        split = False
        if limit > 0:
            pairs = [(lst[i], lst[i + 1]) for i in range(len(lst) - 1)]
            for a, b in pairs:
                gap = b - a
                if gap > limit:
                    split = True
                    for k in range(1, int(gap / limit) + 1):
                        self.add_pos(lst, a + k * limit)
        if split:
            lst.sort()

    @staticmethod
    def quick_find(lst, v):
        lo, hi = 0, len(lst) - 1
        while lo <= hi:
            mid = (lo + hi) // 2
            if lst[mid] >= v:
                hi = mid - 1
                if lst[mid] == v:
                    lo = mid
                    break
            else:
                lo = mid + 1
        return lo

    @staticmethod
    def span(lst, start, size):
        k = Model.quick_find(lst, start)
        if k >= len(lst):
            return None
        p, j, n = start, k, 0
        while p < start + size and j < len(lst) - 1:
            j += 1
            p = lst[j]
            n += 1
        return k, n

    def cell(self, c, r):
        if 0 <= c < self.cols and 0 <= r < self.rows:
            return self.cells[r][c]
        return -1

    def prepare(self):
        if self.white_fill:
            style = self.add_style((PLAIN_FONT, 0, 0xFFFFFF))
            o = dict(left=self.min_left if self.cropped else 0.0, top=self.min_top if self.cropped else 0.0,
                     width=self.max_right, height=self.max_bottom, style=style, text="", cut_from=None)
            self.add_pos(self.xs, 0.0)
            self.add_pos(self.ys, 0.0)
            self.records.insert(0, dict(obj=o, cx=0, cy=0, sx=1, sy=1, settled=False))
        self.order_pos(self.xs, self.max_col, self.kept_xs)
        self.order_pos(self.ys, self.max_row, self.kept_ys)
        for rec in self.records:
            o = rec["obj"]
            s = self.span(self.xs, o["left"], o["width"])
            if s:
                rec["cx"], rec["sx"] = s
            s = self.span(self.ys, o["top"], o["height"])
            if s:
                rec["cy"], rec["sy"] = s
        self.cols, self.rows = len(self.xs), len(self.ys)
        self.cells = [[-1] * self.cols for _ in range(self.rows)]
        for i, rec in enumerate(self.records):
            o = rec["obj"]
            font, sides, fill = self.styles[o["style"]]
            under = self.cell(rec["cx"], rec["cy"])
            if fill == TRANSPARENT and under >= 0:
                c = self.styles[self.records[under]["obj"]["style"]][2]
                # The text colour: black for text objects; the edges' style
                # font is a new font, whose colour is the window text's.
                text_colour = "window text" if font == ("line",) else 0
                if c != fill and c != text_colour:
                    o["style"] = self.add_style((font, sides, c))
            for r in range(rec["cy"], rec["cy"] + rec["sy"]):
                for c in range(rec["cx"], rec["cx"] + rec["sx"]):
                    if 0 <= c < self.cols and 0 <= r < self.rows:
                        self.cells[r][c] = i
        if not self.empty_lines:
            r = 0
            while r < self.rows - 1:
                if all(v == -1 for v in self.cells[r]):
                    h = self.ys[r + 1] - self.ys[r]
                    for k in range(r + 1, len(self.ys)):
                        self.ys[k] -= h
                    del self.ys[r]
                    del self.cells[r]
                    self.rows -= 1
                    # The objects' rows follow: below it they move up, across it they lose it.
                    for rec in self.records:
                        if r < rec["cy"]:
                            rec["cy"] -= 1
                        elif r < rec["cy"] + rec["sy"]:
                            rec["sy"] -= 1
                else:
                    r += 1
        self.analyse()
        if self.frame_opt:
            self.optimize_frames()

    def find_rect(self, x, y):
        v = self.cell(x, y)
        w, r = 0, y
        while self.cell(x, r) == v:
            c = x
            while self.cell(c, r) == v:
                c += 1
            if w == 0:
                w = c - x
            elif c - x < w:
                break
            r += 1
        return w, r - y

    def analyse(self):
        self.first_fragment = {}
        for y in range(self.rows):
            for x in range(self.cols):
                i = self.cell(x, y)
                if i < 0 or self.records[i]["settled"]:
                    continue
                rec = self.records[i]
                w, h = self.find_rect(x, y)
                if (rec["sx"], rec["sy"]) == (w, h):
                    rec["cx"], rec["cy"] = x, y
                if (rec["cx"], rec["cy"], rec["sx"], rec["sy"]) == (x, y, w, h):
                    rec["settled"] = True
                else:
                    self.cut(i, x, y, w, h)
        # Mended: a cut object whose fragments all start past its first two
        # thirds would keep its text in no cell; its first fragment takes it.
        for i, j in self.first_fragment.items():
            o = self.records[i]["obj"]
            if o["text"]:
                self.records[j]["obj"]["text"], o["text"] = o["text"], ""

    def cut(self, i, x, y, w, h):
        o = self.records[i]["obj"]
        f = dict(left=self.xs[x], top=self.ys[y], width=self.xs[x + w] - self.xs[x],
                 height=self.ys[y + h] - self.ys[y], style=o["style"], text="", cut_from=i)
        if o["top"] + o["height"] - f["top"] > o["height"] / 3 and o["left"] + o["width"] - f["left"] > o["width"] / 3:
            f["text"] = o["text"]
            o["text"] = ""
        self.records.append(dict(obj=f, cx=x, cy=y, sx=w, sy=h, settled=True))
        j = len(self.records) - 1
        self.first_fragment.setdefault(i, j)
        for r in range(y, y + h):
            for c in range(x, x + w):
                if self.cell(c, r) == i:
                    self.cells[r][c] = j
        font, sides, fill = self.styles[o["style"]]
        keep = 0
        if f["top"] == o["top"]:
            keep |= TOP
        if f["left"] == o["left"]:
            keep |= LEFT
        if f["top"] + f["height"] == o["top"] + o["height"]:
            keep |= BOTTOM
        if f["left"] + f["width"] == o["left"] + o["width"]:
            keep |= RIGHT
        keep &= sides
        if keep != self.styles[f["style"]][1]:
            f["style"] = self.add_style((font, keep, fill))

    def optimize_frames(self):
        for y in range(self.rows):
            for x in range(self.cols):
                i = self.cell(x, y)
                if i < 0:
                    continue
                o = self.records[i]["obj"]
                font, sides, fill = self.styles[o["style"]]
                new = sides
                above = self.cell(x, y - 1) if y > 0 else -1
                if new & TOP and above >= 0 and above != i and self.styles[self.records[above]["obj"]["style"]][1] & BOTTOM:
                    new &= ~TOP
                left = self.cell(x - 1, y) if x > 0 else -1
                if new & LEFT and left >= 0 and left != i and self.styles[self.records[left]["obj"]["style"]][1] & RIGHT:
                    new &= ~LEFT
                if new != sides:
                    o["style"] = self.add_style((font, new, fill))

    def dump(self):
        out = ["grid %d %d" % (self.cols, self.rows),
               "x" + "".join(" " + fmt(v) for v in self.xs),
               "y" + "".join(" " + fmt(v) for v in self.ys)]
        for r in range(self.rows):
            out.append("row " + " ".join(str(v) for v in self.cells[r]))
        for i, rec in enumerate(self.records):
            o = rec["obj"]
            out.append("rec %d %d %d %d %d %s %s %s %s %s sides=%d fill=%X cut=%s text=%s" % (
                i, rec["cx"], rec["cy"], rec["sx"], rec["sy"], rec["settled"], fmt(o["left"]), fmt(o["top"]),
                fmt(o["width"]), fmt(o["height"]), self.styles[o["style"]][1], self.styles[o["style"]][2],
                "-" if o["cut_from"] is None else o["cut_from"], o["text"]))
        out.append("styles %d" % len(self.styles))
        return out


def main(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    bad = cases = 0
    i = 0
    while i < len(lines):
        if not lines[i].startswith("case "):
            i += 1
            continue
        name = lines[i]
        i += 1
        model = None
        got = []
        while lines[i] != "end":
            parts = lines[i].split(" ")
            if parts[0] == "opt":
                v = [float(p) for p in parts[1:]]
                model = Model((v[0], v[1] != 0, v[2] != 0, v[3] != 0, v[4], v[5], v[6] != 0))
            elif parts[0] == "obj":
                model.add_memo(float(parts[1]), float(parts[2]), float(parts[3]), float(parts[4]), int(parts[5]),
                               int(parts[6], 16), parts[7])
            elif parts[0] == "shadowed":
                model.add_shadowed(float(parts[1]), float(parts[2]), float(parts[3]), float(parts[4]), int(parts[5]),
                                   int(parts[6], 16), parts[7], float(parts[8]), int(parts[9], 16))
            elif parts[0] == "rect":
                model.add_rect(float(parts[1]), float(parts[2]), float(parts[3]), float(parts[4]), int(parts[5], 16),
                               int(parts[6], 16))
            elif parts[0] == "page":
                model.add_page()
            else:
                got.append(lines[i])
            i += 1
        cases += 1
        model.prepare()
        want = model.dump()
        if want != got:
            bad += 1
            if bad <= 3:
                print(name)
                for w, g in zip(want + [""] * len(got), got + [""] * len(want)):
                    print(("   " if w == g else "!! ") + "model: " + w + ("" if w == g else "\n   ours:  " + g))
    print("%d layouts, %d differ" % (cases, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
