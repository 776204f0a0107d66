"""The documents the end-to-end cases brand besides the bundled sample, made at run time: PDF
files written byte by byte (pages of text, of any size; a page tree that leads back to itself;
a page whose drawing never ends) and the sample protected by a password of its own (qpdf).
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402


def pdf_file(objects, root=1):
    """A PDF of these object bodies, numbered from 1, with a correct cross-reference table."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    table = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += (b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
            % (len(objects) + 1, root, table))
    return bytes(out)


def stream(data, extra=b""):
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def text_pdf(pages, padding=0):
    """Letter-size pages, each showing its lines of text in large Helvetica; padding bytes of
    an object no page uses make the file that much larger."""
    first_page = 4
    kids = b" ".join(b"%d 0 R" % (first_page + 2 * i) for i in range(len(pages)))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(pages)),
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for i, lines in enumerate(pages):
        text = b"BT /F1 28 Tf 72 700 Td 36 TL " + b" ".join(
            b"(%s) '" % line.encode("ascii") for line in lines) + b" ET"
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                       b"<< /Font << /F1 3 0 R >> >> /Contents %d 0 R >>"
                       % (first_page + 2 * i + 1))
        objects.append(stream(text))
    if padding:
        objects.append(stream(bytes(i * 7 % 251 for i in range(padding))))
    return pdf_file(objects)


def self_kid_pdf():
    """A page tree that lists itself as its own kid: the PDF engine never gets to a page."""
    return pdf_file([b"<< /Type /Catalog /Pages 2 0 R >>",
                     b"<< /Type /Pages /Kids [2 0 R] /Count 1 >>"])


def endless_drawing_pdf(depth_copies=3):
    """A page whose content draws a form that draws itself depth_copies times: however deep the
    PDF engine lets forms nest, drawing the page never ends in any time a reader waits."""
    form = stream(b" ".join([b"/X Do"] * depth_copies),
                  b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                  b"/Resources << /XObject << /X 5 0 R >> >> ")
    return pdf_file([b"<< /Type /Catalog /Pages 2 0 R >>",
                     b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                     b"/Resources << /XObject << /X 5 0 R >> >> /Contents 4 0 R >>",
                     stream(b"/X Do"),
                     form])


def write(session, name, data):
    """Writes data to a file of the session's folder; returns its path."""
    path = session.path(name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def with_own_password(session, name, document, user_password, owner_password):
    """A copy of the document encrypted by qpdf (AES-256) with a user password of its own."""
    h.need_tool("qpdf")
    out = session.path(name)
    h.run(["qpdf", "--encrypt", user_password, owner_password, "256", "--", document, out])
    # qpdf --requires-password: 0 when the file cannot be read without one.
    h.check(h.run(["qpdf", "--requires-password", out], check_rc=False).returncode == 0,
            f"qpdf made {os.path.basename(out)} without a user password")
    return out


# The reader's fixture: what reader_pdf() puts where, for the cases that use it.
READER_PAGES = 8
READER_LABELS = ["i", "ii", "1", "2", "3", "4", "5", "6"]  # two roman pages, then 1, 2, ...
READER_WEB_ADDRESS = "https://example.org/reader?a=1&b=two%20words"
READER_FILE_ADDRESS = "file:///etc/hostname"
READER_FIND_WORD = "needle"
READER_FIND_PAGES = [3, 5, 5, 8]  # the page of each hit, in order
READER_INTERNAL_TARGET = 6  # the page the internal link goes to
READER_BOOKMARKS = [("Chapter Three", 3), ("Chapter Seven", 7)]
READER_SELECT_LINE = "Select these words"
# Page 1's lines, top to bottom: each at 72 pt from the left, baseline 700 - 40 * i pt.
READER_FIRST_PAGE = ["Reader fixture", "Go to chapter six", "Visit the web site",
                     "Open a local file", READER_SELECT_LINE]


def reader_line_box(index):
    """The rectangle (left, bottom, right, top) in PDF points of page 1's line index."""
    baseline = 700 - 40 * index
    return (72, baseline - 8, 400, baseline + 26)


def reader_pdf():
    """Eight letter pages of large Helvetica text with page labels (i, ii, then 1 to 6), two
    bookmarks, a red square annotation on page 1 (a frame drawn by its appearance stream),
    and on page 1 an internal link to page 6, a web link and a file: link; the find word on pages
    3, 5 (twice) and 8."""
    texts = {1: READER_FIRST_PAGE}
    for page in range(2, READER_PAGES + 1):
        lines = [f"This is page {page}"]
        lines += [f"{READER_FIND_WORD} {n}" for n, p in enumerate(READER_FIND_PAGES) if p == page]
        texts[page] = lines
    # Object numbers: 1 catalog, 2 pages, 3 font, 4 outlines, 5 and 6 bookmarks, 7 to 9 the
    # links, 10 the square and 11 its appearance, then each page and its content.
    first_page = 12
    page_ref = {p: first_page + 2 * (p - 1) for p in range(1, READER_PAGES + 1)}
    objects = {}
    objects[1] = (b"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageMode /UseNone "
                  b"/PageLabels << /Nums [0 << /S /r >> 2 << /S /D >>] >> >>")
    kids = b" ".join(b"%d 0 R" % page_ref[p] for p in range(1, READER_PAGES + 1))
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, READER_PAGES)
    objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    objects[4] = b"<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>"
    (title1, page1), (title2, page2) = READER_BOOKMARKS
    objects[5] = (b"<< /Title (%s) /Parent 4 0 R /Next 6 0 R /Dest [%d 0 R /XYZ 0 792 0] >>"
                  % (title1.encode(), page_ref[page1]))
    objects[6] = (b"<< /Title (%s) /Parent 4 0 R /Prev 5 0 R /Dest [%d 0 R /XYZ 0 792 0] >>"
                  % (title2.encode(), page_ref[page2]))

    def rect(index):
        return b"[%d %d %d %d]" % reader_line_box(index)
    objects[7] = (b"<< /Type /Annot /Subtype /Link /Rect %s /Border [0 0 0] "
                  b"/Dest [%d 0 R /XYZ 0 792 0] >>" % (rect(1), page_ref[READER_INTERNAL_TARGET]))
    objects[8] = (b"<< /Type /Annot /Subtype /Link /Rect %s /Border [0 0 0] "
                  b"/A << /S /URI /URI (%s) >> >>" % (rect(2), READER_WEB_ADDRESS.encode()))
    objects[9] = (b"<< /Type /Annot /Subtype /Link /Rect %s /Border [0 0 0] "
                  b"/A << /S /URI /URI (%s) >> >>" % (rect(3), READER_FILE_ADDRESS.encode()))
    objects[10] = (b"<< /Type /Annot /Subtype /Square /Rect [430 80 570 180] /C [1 0 0] "
                   b"/BS << /W 6 >> /F 4 /AP << /N 11 0 R >> >>")
    objects[11] = stream(b"1 0 0 RG 6 w 3 3 134 94 re S",
                         b"/Type /XObject /Subtype /Form /BBox [0 0 140 100] ")
    for page in range(1, READER_PAGES + 1):
        body = b" ".join(b"(%s) '" % line.encode("ascii") for line in texts[page])
        content = b"BT /F1 28 Tf 72 740 Td 40 TL " + body + b" ET"
        annots = b" /Annots [7 0 R 8 0 R 9 0 R 10 0 R]" if page == 1 else b""
        objects[page_ref[page]] = (
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
            b"<< /Font << /F1 3 0 R >> >> /Contents %d 0 R%s >>" % (page_ref[page] + 1, annots))
        objects[page_ref[page] + 1] = stream(content)
    return pdf_file([objects[n] for n in range(1, len(objects) + 1)])
