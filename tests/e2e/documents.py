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
