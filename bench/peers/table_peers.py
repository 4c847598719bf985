# The peers of the table exports, each writing the table our export wrote.
#   table_peers.py tsv OUR.xls TABLE.tsv: reads the cells of every sheet of
#     our workbook (xlrd) into a table file, one row a line, cells split by
#     tabs, a number as "n<value>", a text as "s<text>" (made once, not timed).
#   table_peers.py KIND TABLE.tsv OUT: writes the table as KIND (html with
#     python3-dominate, pdf with ReportLab's canvas, ods and odt with
#     python3-odf, xls with xlwt) and prints the seconds spent writing (the
#     table file is read before the clock starts).
import sys
import time


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            cells = []
            for cell in line.rstrip("\n").split("\t"):
                if cell.startswith("n"):
                    cells.append(float(cell[1:]))
                else:
                    cells.append(cell[1:])
            rows.append(cells)
    return rows


def text(cell):
    return ("%g" % cell).replace(".", ",") if isinstance(cell, float) else cell


def tsv(source, out):
    import xlrd
    book = xlrd.open_workbook(source)
    with open(out, "w", encoding="utf-8") as f:
        for s in book.sheets():
            for r in range(s.nrows):
                cells = []
                for c in range(s.row_len(r)):
                    cell = s.cell(r, c)
                    if cell.ctype == xlrd.XL_CELL_NUMBER:
                        cells.append("n%r" % cell.value)
                    elif cell.ctype == xlrd.XL_CELL_TEXT and cell.value.strip():
                        cells.append("s" + cell.value.replace("\t", " ").replace("\n", " "))
                if cells:
                    f.write("\t".join(cells) + "\n")


def html(rows, out):
    import dominate
    from dominate.tags import table, td, tr
    doc = dominate.document(title="Process")
    with doc:
        with table(border=1):
            for cells in rows:
                with tr():
                    for cell in cells:
                        td(text(cell))
    with open(out, "w", encoding="utf-8") as f:
        f.write(doc.render())


def pdf(rows, out):
    import subprocess
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas
    font = subprocess.run(["fc-match", "-f", "%{file}", "Arial"], capture_output=True, text=True).stdout
    pdfmetrics.registerFont(TTFont("F", font))
    c = canvas.Canvas(out, pagesize=A4)
    mm = 72 / 25.4
    top, left, row_h, width = A4[1] - 10 * mm, 10 * mm, 13.5, 75
    y = None
    for cells in rows:
        if y is None or y - row_h < 10 * mm:
            if y is not None:
                c.showPage()
            c.setFont("F", 9)
            y = top
        x = left
        for cell in cells:
            c.rect(x, y - row_h, width, row_h)
            c.drawString(x + 2, y - row_h + 4, text(cell))
            x += width
        y -= row_h
    c.save()


def odf(rows, out, spreadsheet):
    from odf.opendocument import OpenDocumentSpreadsheet, OpenDocumentText
    from odf.table import Table, TableCell, TableColumn, TableRow
    from odf.text import P
    doc = OpenDocumentSpreadsheet() if spreadsheet else OpenDocumentText()
    sheet = Table(name="Process")
    sheet.addElement(TableColumn(numbercolumnsrepeated=max(len(r) for r in rows)))
    for cells in rows:
        row = TableRow()
        for cell in cells:
            if isinstance(cell, float) and spreadsheet:
                tc = TableCell(valuetype="float", value=cell)
            else:
                tc = TableCell(valuetype="string")
            tc.addElement(P(text=text(cell)))
            row.addElement(tc)
        sheet.addElement(row)
    (doc.spreadsheet if spreadsheet else doc.text).addElement(sheet)
    doc.save(out)


def xls(rows, out):
    import xlwt
    book = xlwt.Workbook()
    sheet = book.add_sheet("Process")
    number = xlwt.easyxf(num_format_str="0.0")
    for r, cells in enumerate(rows):
        if r and r % 65536 == 0:
            sheet = book.add_sheet("Process %d" % (r // 65536 + 1))
        for c, cell in enumerate(cells):
            if isinstance(cell, float):
                sheet.write(r % 65536, c, cell, number)
            else:
                sheet.write(r % 65536, c, cell)
    book.save(out)


WRITERS = {
    "html": html,
    "pdf": pdf,
    "ods": lambda rows, out: odf(rows, out, True),
    "odt": lambda rows, out: odf(rows, out, False),
    "xls": xls,
}

if sys.argv[1] == "tsv":
    tsv(sys.argv[2], sys.argv[3])
else:
    table = read_table(sys.argv[2])
    start = time.perf_counter()
    WRITERS[sys.argv[1]](table, sys.argv[3])
    print(time.perf_counter() - start)
