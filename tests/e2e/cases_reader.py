"""The cases of what the PDF control offers a reader inside the viewer's document area: where
am I and go to page, the keys, find, selecting and copying, links, the outline, resuming, the
publisher's switches, full screen and a screen too small for the design. They read a document
of their own (documents.reader_pdf): labelled pages, links, bookmarks and an annotation."""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import documents as d  # noqa: E402
import harness as h  # noqa: E402
from harness import case, check, log  # noqa: E402
from windows import running_viewer, shows_page  # noqa: E402


def reader_document(session):
    return d.write(session, "reader.pdf", d.reader_pdf())


def page_text(number):
    return f"This is page {number}" if number > 1 else d.READER_FIRST_PAGE[0]


def overlay_text(number):
    return f"{d.READER_LABELS[number - 1]} ({number} / {d.READER_PAGES})"


def negated(image):
    return h.Image(image.width, image.height, bytes(255 - b for b in image.data))


def corner(viewer, image, top):
    """The top or bottom right corner of the document area, where the overlays sit."""
    x, y, w, hh = viewer.pdf_rect()
    width, height = min(320, w), 64
    return image.crop(x + w - width, y if top else y + hh - height, width, height)


def dark_box(image, limit=70):
    """The smallest crop of the image holding its dark pixels (an overlay's background), or
    None when it has few."""
    mask = image.mask(lambda r, g, b: r < limit and g < limit and b < limit)
    rows = [y for y, dark in enumerate(image.rows_with(mask, minimum=3)) if dark]
    columns = [x for x, dark in enumerate(image.columns_with(mask, minimum=3)) if dark]
    if not rows or not columns:
        return None
    top, bottom, left, right = min(rows), max(rows), min(columns), max(columns)
    return image.crop(left, top, right - left + 1, bottom - top + 1)


def read_overlay(viewer, wanted, top=False, timeout=1.3):
    """An overlay's text (light on dark) while it shows: the screenshots taken until the time is
    up, read from the last one back until one reads as wanted."""
    shots, end = [], time.monotonic() + timeout
    while time.monotonic() < end:
        shots.append(corner(viewer, h.Image.of_window(viewer.window), top))
        time.sleep(0.08)
    read = []
    for n, shot in enumerate(reversed(shots[-6:])):
        box = dark_box(shot)
        if box is None:
            read.append(None)
            continue
        if n == 0:
            box.save(os.path.join(viewer.session.artifacts, f"overlay-{wanted.replace('/', '')}.png"))
        text = h.read_text(negated(box))
        read.append(text)
        # Tesseract drops the blanks around the slash.
        if h.text_contains(text.replace(" ", ""), wanted.replace(" ", ""), ratio=0.8):
            return text
    raise h.CaseFailure(f"the overlay does not read {wanted!r}; read {read}")


def top_half(area):
    """The upper half of the document area, which no overlay of the bottom corner reaches."""
    return area.crop(0, 0, area.width, area.height // 2)


def expect_shown(viewer, label, number, action=None):
    """The document area once it settles after action, showing that page's text."""
    area = viewer.step(label, action) if action else viewer.settled(label, shows_page)
    h.expect_text(area, page_text(number), f"{label}: page {number}")
    return area


@case(timeout=180)
def case_reader_page_overlay(session):
    """The overlay says where the reader is after Next Page and End; Home, go to page (Ctrl+G
    and a digit, a number out of range refused), Space and Shift+Space, Ctrl+0."""
    document = reader_document(session)
    with running_viewer(session, "Where", "E2E where", "where.pdf", document=document) as program:
        viewer = program.viewer
        rest = corner(viewer, h.Image.of_window(viewer.window), top=False)
        check(rest.count(lambda r, g, b: r < 60 and g < 60 and b < 60) < 20,
              "something dark sits in the document area's corner at rest")

        viewer.click("Next Page")
        read_overlay(viewer, overlay_text(2))
        expect_shown(viewer, "next-page", 2)
        time.sleep(2.2)
        faded = corner(viewer, h.Image.of_window(viewer.window), top=False)
        check(faded.count(lambda r, g, b: r < 60 and g < 60 and b < 60) < 20,
              "the page overlay is still there 2 s after the page changed")

        viewer.key("End")
        read_overlay(viewer, overlay_text(8))
        expect_shown(viewer, "end", 8)
        expect_shown(viewer, "home", 1, lambda: viewer.key("Home"))

        def go_to(keys):
            viewer.key(*keys)
        expect_shown(viewer, "ctrl-g-5", 5, lambda: go_to(["ctrl+g", "5", "Return"]))
        # A digit opens the field too; 9 is no page of eight and is refused as typed.
        expect_shown(viewer, "digit-3", 3, lambda: go_to(["3", "Return"]))
        before = viewer.pdf_area(h.Image.of_window(viewer.window))
        viewer.key("9", "Return", "Escape")
        time.sleep(0.8)
        after = viewer.settled("out-of-range")
        check(top_half(after).same_view(top_half(before)) > 0.95,
              "a page number out of range moved the view")

        before = viewer.settled("before-space")
        viewer.key("space")
        # Page 3's lower part is blank: any change will do.
        viewer.settled("space", lambda a: a.difference(before) > 0.005)
        back = viewer.step("shift-space", lambda: viewer.key("shift+space"))
        check(top_half(back).same_view(top_half(before)) > 0.95,
              "Shift+Space did not scroll back a screen")

        first = expect_shown(viewer, "home-again", 1, lambda: viewer.key("Home"))
        viewer.step("zoom-in", lambda: viewer.click("Zoom In"))
        viewer.step("zoom-in-2", lambda: viewer.click("Zoom In"))
        actual = viewer.step("ctrl-0", lambda: viewer.key("ctrl+0"))
        check(top_half(actual).same_view(top_half(first)) > 0.95,
              "Ctrl+0 did not bring 100 % back")
        # The zoom path is the buttons': Zoom In after Ctrl+0 is 110 %, not 130 %.
        viewer.step("zoom-in-after", lambda: viewer.click("Zoom In"))
        out = viewer.step("zoom-out-after", lambda: viewer.click("Zoom Out"))
        check(top_half(out).same_view(top_half(first)) > 0.95,
              "Zoom In and Zoom Out after Ctrl+0 do not end at 100 %")
