"""The cases of what the PDF control offers a reader inside the viewer's document area: where
am I and go to page, the keys, find, selecting and copying, links, the outline, resuming, the
publisher's switches, full screen and a screen too small for the design. They read a document
of their own (documents.reader_pdf): labelled pages, links, bookmarks and an annotation."""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import documents as d  # noqa: E402
import harness as h  # noqa: E402
import images  # noqa: E402
import xserver  # noqa: E402
import xlib  # noqa: E402
import xwindows  # noqa: E402
from harness import case, check, log  # noqa: E402
from windows import BUTTONS, Program, running_viewer, shows_page  # noqa: E402


def reader_document(session):
    return d.write(session, "reader.pdf", d.reader_pdf())


def page_text(number):
    return f"This is page {number}" if number > 1 else d.READER_FIRST_PAGE[0]


def overlay_text(number):
    return f"{d.READER_LABELS[number - 1]} ({number} / {d.READER_PAGES})"


def negated(image):
    return images.Image(image.width, image.height, bytes(255 - b for b in image.data))


def corner(viewer, image, top, width=320, height=64):
    """The top or bottom right corner of the document area, where the overlays sit."""
    x, y, w, hh = viewer.pdf_rect()
    width = min(width, w)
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
        shots.append(corner(viewer, images.Image.of_window(viewer.window), top))
        time.sleep(0.08)
    read = []
    for n, shot in enumerate(reversed(shots[-6:])):
        box = dark_box(shot)
        if box is None:
            read.append(None)
            continue
        if n == 0:
            box.save(os.path.join(viewer.session.artifacts, f"overlay-{wanted.replace('/', '')}.png"))
        text = images.read_text(negated(box))
        read.append(text)
        # Tesseract drops the blanks around the slash.
        if images.text_contains(text.replace(" ", ""), wanted.replace(" ", ""), ratio=0.8):
            return text
    raise h.CaseFailure(f"the overlay does not read {wanted!r}; read {read}")


def top_half(area):
    """The upper half of the document area, which no overlay of the bottom corner reaches."""
    return area.crop(0, 0, area.width, area.height // 2)


def expect_shown(viewer, label, number, action=None):
    """The document area once it settles after action, showing that page's text."""
    area = viewer.step(label, action) if action else viewer.settled(label, shows_page)
    images.expect_text(area, page_text(number), f"{label}: page {number}")
    return area


@case(timeout=180)
def case_reader_page_overlay(session):
    """The overlay says where the reader is after Next Page and End; Home, go to page (Ctrl+G
    and a digit, a number out of range refused), Space and Shift+Space, Ctrl+0."""
    document = reader_document(session)
    with running_viewer(session, "Where", "E2E where", "where.pdf", document=document) as program:
        viewer = program.viewer
        rest = corner(viewer, images.Image.of_window(viewer.window), top=False)
        check(rest.count(lambda r, g, b: r < 60 and g < 60 and b < 60) < 20,
              "something dark sits in the document area's corner at rest")

        viewer.click("Next Page")
        read_overlay(viewer, overlay_text(2))
        expect_shown(viewer, "next-page", 2)
        time.sleep(2.2)
        faded = corner(viewer, images.Image.of_window(viewer.window), top=False)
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
        before = viewer.pdf_area(images.Image.of_window(viewer.window))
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


def page_point(viewer, x, y):
    """Where a point of page 1 (in points from its top left) is in the window, at 100 % and
    scrolled to the top: the view's frame and the pages' margin, then 96 pixels to 72 points."""
    left, top, _, _ = viewer.control_rect(220, 120, 0, 0)
    return left + 1 + 6 + round(x * 4 / 3), top + 1 + 6 + round(y * 4 / 3)


def line_point(viewer, index, x=150):
    """A point on page 1's line index, halfway up its letters."""
    _, bottom, _, top = d.reader_line_box(index)
    return page_point(viewer, x, 792 - (bottom + 8 + 10))


def read_find_bar(viewer):
    """The count beside the find field (the field's frame confuses the reading: left out)."""
    shot = corner(viewer, images.Image.of_window(viewer.window), top=True, width=140, height=40)
    # Tesseract reads the "o" of "of" between digits as "0", or as two, now and then.
    text = images.read_text(shot).replace(" ", "")
    return re.sub(r"(\d+?)[o0O]+f(\d+)", r"\1of\2", text)


def expect_find(viewer, label, count_text, hit):
    """After a step of find: the count beside the field, and the hit in view (each hit's line
    of the fixture ends with its number)."""
    def probe():
        text = read_find_bar(viewer)
        return text if count_text.replace(" ", "") in text else None
    try:
        h.wait_for(f"the find bar to read {count_text!r}", probe, timeout=6)
    except h.CaseFailure:
        viewer.shot(f"{label}-find-bar")
        raise h.CaseFailure(f"{label}: the find bar reads {read_find_bar(viewer)!r}, not "
                            f"{count_text!r}")
    area = viewer.settled(label, shows_page)
    images.expect_text(area, f"{d.READER_FIND_WORD} {hit}", f"{label}: hit {hit + 1}")


@case(timeout=180)
def case_reader_find(session):
    """Ctrl+F and a word: the count of its hits in the whole document and the first one shown;
    Enter and F3 forward, Shift+Enter and Shift+F3 back, round the ends; Escape closes."""
    document = reader_document(session)
    with running_viewer(session, "Find", "E2E find", "find.pdf", document=document) as program:
        viewer = program.viewer
        n = len(d.READER_FIND_PAGES)
        viewer.key("ctrl+f")
        time.sleep(0.3)
        xwindows.type_text(viewer.window, d.READER_FIND_WORD)
        expect_find(viewer, "typed", f"1 of {n}", 0)
        viewer.key("Return")
        expect_find(viewer, "enter", f"2 of {n}", 1)
        viewer.key("F3")
        expect_find(viewer, "f3", f"3 of {n}", 2)
        viewer.key("Return")
        expect_find(viewer, "enter-last", f"4 of {n}", 3)
        viewer.key("Return")
        expect_find(viewer, "round", f"1 of {n}", 0)
        viewer.key("shift+Return")
        expect_find(viewer, "shift-enter", f"4 of {n}", 3)
        viewer.key("shift+F3")
        expect_find(viewer, "shift-f3", f"3 of {n}", 2)
        viewer.key("Escape")
        time.sleep(0.5)
        text = read_find_bar(viewer)
        check(" of " not in text, f"the find bar is still there after Escape: {text!r}")


def expect_count(viewer, label, count_text):
    """The count beside the find field reads count_text within a few seconds."""
    def probe():
        return count_text.replace(" ", "") in read_find_bar(viewer)
    try:
        h.wait_for(f"the find bar to read {count_text!r}", probe, timeout=6)
    except h.CaseFailure:
        viewer.shot(f"{label}-find-bar")
        raise h.CaseFailure(f"{label}: the find bar reads {read_find_bar(viewer)!r}, not "
                            f"{count_text!r}")


def click_find_option(viewer, caption):
    """A click on the caption of one of the find bar's options, where it is read on the screen
    along the top of the document area."""
    x, y, w, _ = viewer.pdf_rect()
    strip = images.Image.of_window(viewer.window).crop(x, y, w, 60)
    words = images.read_words(strip)
    # Tesseract reads the short "Aa" beside a ticked box as "A" now and then.
    found = [word for word in words
             if word[4] == caption or (len(caption) <= 2 and word[4] == caption[0])]
    if not found:
        viewer.shot(f"option-{caption}")
        raise h.CaseFailure(f"no {caption!r} on the find bar; read {[w[4] for w in words]}")
    left, top, width, height, _ = found[-1]
    log(f"click the find option {caption!r}")
    xwindows.click(viewer.window, x + left + width / 2, y + top + height / 2)
    viewer.shot(f"clicked-{caption}")


@case(timeout=180)
def case_reader_find_options(session):
    """The find bar's options change what it finds: "Needle" is every needle, and none with
    match case; "need" is found inside every needle, and nowhere as a whole word, where the
    whole "needle" still is."""
    document = reader_document(session)
    with running_viewer(session, "Options", "E2E find options", "options.pdf",
                        document=document) as program:
        viewer = program.viewer
        n = len(d.READER_FIND_PAGES)
        viewer.key("ctrl+f")
        time.sleep(0.3)
        xwindows.type_text(viewer.window, d.READER_FIND_WORD.capitalize())
        expect_count(viewer, "any-case", f"1 of {n}")
        click_find_option(viewer, "Aa")
        expect_count(viewer, "match-case", "No hits")
        click_find_option(viewer, "Aa")
        expect_count(viewer, "any-case-again", f"1 of {n}")

        viewer.key("ctrl+a")
        xwindows.type_text(viewer.window, d.READER_FIND_WORD[:4])
        expect_count(viewer, "inside-words", f"1 of {n}")
        click_find_option(viewer, "Word")
        expect_count(viewer, "whole-word", "No hits")
        viewer.key("ctrl+a")
        xwindows.type_text(viewer.window, d.READER_FIND_WORD)
        expect_find(viewer, "whole-needle", f"1 of {n}", 0)


@case(timeout=120)
def case_reader_select_copy(session):
    """A drag across a line selects its words: the selection clipboard has them at once, the
    clipboard after Ctrl+C."""
    h.need_tool("xclip")
    document = reader_document(session)
    with running_viewer(session, "Select", "E2E select", "select.pdf",
                        document=document) as program:
        viewer = program.viewer
        index = d.READER_FIRST_PAGE.index(d.READER_SELECT_LINE)
        # From just before the line's first letter to past its last.
        start, end = line_point(viewer, index, x=70), line_point(viewer, index, x=380)
        xwindows.focus(viewer.window)
        log(f"drag from {start} to {end}")
        h.run(["xdotool", "mousemove", "--window", str(viewer.window), *map(str, start),
               "mousedown", "1"])
        for step in range(1, 6):
            x = start[0] + (end[0] - start[0]) * step // 5
            h.run(["xdotool", "mousemove", "--window", str(viewer.window), str(x), str(end[1])])
            time.sleep(0.05)
        h.run(["xdotool", "mouseup", "1"])
        time.sleep(0.3)
        viewer.shot("selected")

        def clipboard(which):
            result = h.run(["xclip", "-o", "-selection", which], check_rc=False, timeout=5)
            return result.stdout.decode(errors="replace").strip()
        check(clipboard("primary") == d.READER_SELECT_LINE,
              f"the selection clipboard holds {clipboard('primary')!r}")
        viewer.key("ctrl+c")
        time.sleep(0.3)
        check(clipboard("clipboard") == d.READER_SELECT_LINE,
              f"the clipboard holds {clipboard('clipboard')!r} after Ctrl+C")

        # Further down page 1, its annotation: a red frame, drawn as other viewers draw it.
        before = viewer.pdf_area(images.Image.of_window(viewer.window))
        viewer.key("space")
        area = viewer.settled("annotation", lambda a: a.difference(before) > 0.005)
        red = area.count(lambda r, g, b: r > 200 and g < 80 and b < 80)
        check(red > 200, f"the annotation is not drawn: {red} red pixels")


@case(timeout=120)
def case_reader_links(session):
    """The internal link lands on its page; the web link reaches the desktop's handler as one
    argument; the file: link reaches nothing."""
    document = reader_document(session)
    with running_viewer(session, "Links", "E2E links", "links.pdf", document=document) as program:
        viewer = program.viewer
        target = d.READER_INTERNAL_TARGET
        xwindows.click(viewer.window, *line_point(viewer, 1))
        read_overlay(viewer, overlay_text(target))
        expect_shown(viewer, "internal-link", target)
        expect_shown(viewer, "home", 1, lambda: viewer.key("Home"))

        xwindows.click(viewer.window, *line_point(viewer, 2))
        h.wait_for("the web link to reach the desktop", lambda: session.xdg_open_calls(), 10)
        check(session.xdg_open_calls() == [[d.READER_WEB_ADDRESS]],
              f"the web link reached the desktop as {session.xdg_open_calls()}")

        xwindows.click(viewer.window, *line_point(viewer, 3))
        time.sleep(2)
        check(session.xdg_open_calls() == [[d.READER_WEB_ADDRESS]],
              f"the file: link reached the desktop: {session.xdg_open_calls()}")
        area = viewer.settled("after-file-link", shows_page)
        images.expect_text(area, page_text(1), "the file: link moved the view")


def places_file(session):
    return session.path("home", ".local", "state", "zarqenta", "places")


@case(timeout=180)
def case_reader_resume(session):
    """A second start after closing on page 7 opens on page 7, at the zoom left; the place is
    kept by the file's identity alone, 0600 in a 0700 folder. A file branded --no-resume, and a
    reader's resume=false, open on the first page."""
    document = reader_document(session)
    exe = session.brand("Resume", "--caption", "E2E resume", "--working-name", "resume.pdf",
                        document=document)
    with Program(session, exe, session.start(exe), "E2E resume", "resume.pdf",
                 document=document) as program:
        viewer = program.open_viewer("first-start")
        viewer.step("zoom-in", lambda: viewer.click("Zoom In"))
        expect_shown(viewer, "page-7", 7, lambda: viewer.key("ctrl+g", "7", "Return"))
        left = viewer.settled("left-at-7", shows_page)
    path = places_file(session)
    check(os.path.exists(path), f"no reading place was kept at {path}")
    check(os.stat(path).st_mode & 0o777 == 0o600, f"{path} is {oct(os.stat(path).st_mode)}")
    folder = os.stat(os.path.dirname(path)).st_mode & 0o777
    check(folder == 0o700, f"the state folder is {oct(folder)}")
    lines = open(path, encoding="ascii").read().splitlines()
    check(len(lines) == 2 and re.fullmatch(r"[0-9a-f]{32} 7 110", lines[1]) is not None,
          f"the places file holds {lines}, not one identity on page 7 at 110 %")

    with Program(session, exe, session.start(exe), "E2E resume", "resume.pdf",
                 document=document) as program:
        window = program.app.wait_window("E2E resume")
        viewer = program.open_viewer("second-start", window)
        images.expect_text(program.page, page_text(7), "the second start")
        check(top_half(program.page).same_view(top_half(left)) > 0.95,
              "the second start does not show the page at the zoom it was left at")

    # The publisher's --no-resume: the same document, another file, the first page again.
    other = session.brand("NoResume", "--caption", "E2E no resume", "--working-name", "nr.pdf",
                          "--no-resume", document=document)
    for start in range(2):
        with Program(session, other, session.start(other), "E2E no resume", "nr.pdf",
                     document=document) as program:
            viewer = program.open_viewer(f"no-resume-{start}")
            images.expect_text(program.page, page_text(1), f"--no-resume, start {start + 1}")
            if start == 0:
                expect_shown(viewer, "no-resume-7", 7, lambda: viewer.key("ctrl+g", "7", "Return"))

    # The reader's resume=false: the first file opens on the first page too.
    config = session.path("home", ".config", "zarqenta")
    os.makedirs(config)
    with open(os.path.join(config, "zarqenta.conf"), "w") as f:
        f.write("resume=false\n")
    with Program(session, exe, session.start(exe), "E2E resume", "resume.pdf",
                 document=document) as program:
        program.open_viewer("reader-said-no")
        images.expect_text(program.page, page_text(1), "resume=false")


@case(timeout=120)
def case_reader_outline(session):
    """F9 opens the outline over the left of the document area; Enter on a bookmark goes to its
    page, a click on the other too; Escape closes it; Ctrl+B opens it again."""
    document = reader_document(session)
    with running_viewer(session, "Outline", "E2E outline", "outline.pdf",
                        document=document) as program:
        viewer = program.viewer
        x, y, w, hh = viewer.pdf_rect()

        def left_part():
            return images.Image.of_window(viewer.window).crop(x, y, w * 2 // 5, hh // 3)
        viewer.key("F9")
        time.sleep(0.5)
        viewer.shot("outline")
        text = images.read_text(left_part())
        for title, _ in d.READER_BOOKMARKS:
            check(images.text_contains(text, title), f"the outline shows {text!r}, not {title!r}")
        (first, first_page), (second, second_page) = d.READER_BOOKMARKS
        viewer.key("Return")
        # The panel hides the page's text: the overlay tells the page.
        read_overlay(viewer, overlay_text(first_page))
        viewer.key("Down", "Return")
        read_overlay(viewer, overlay_text(second_page))
        viewer.key("Escape")
        time.sleep(0.5)
        area = viewer.settled("outline-closed", shows_page)
        images.expect_text(area, page_text(second_page), f"after {second!r} and Escape")
        check(not images.text_contains(images.read_text(left_part()), first),
              "the outline is still there after Escape")
        viewer.key("ctrl+b")
        time.sleep(0.5)
        viewer.shot("ctrl-b")
        text = images.read_text(left_part())
        # The entry gone to last is shown selected, light on dark: the other one is read.
        check(images.text_contains(text, first), f"Ctrl+B did not open the outline: {text!r}")


@case(timeout=120)
def case_reader_full_screen(session):
    """Under a window manager, F11 makes the viewer fill the screen with its controls laid out at
    that size, and F11 again brings the design size back."""
    wm = xserver.WindowManager(session)
    document = reader_document(session)
    with running_viewer(session, "Full", "E2E full", "full.pdf", document=document,
                        wm=wm) as program:
        viewer = program.viewer
        design = viewer.client()
        viewer.key("F11")
        sw, sh = xwindows.screen_size()
        h.wait_for("full screen", lambda: viewer.client() == (sw, sh))
        time.sleep(0.5)
        image = viewer.shot("full-screen")
        _, top, _, height = viewer.control_rect(*BUTTONS["Next Page"])
        check(top + height <= sh and top > sh * 0.85, f"the buttons stand at y {top} on a "
              f"{sh}-pixel screen")
        images.expect_text(image.crop(0, top - 4, image.width, height + 8), "Next Page",
                      "the buttons at full screen")
        viewer.key("F11")
        h.wait_for("the design size back", lambda: viewer.client() == design)


@case(timeout=120)
def case_reader_switches(session):
    """A file branded --no-print --no-copy: Ctrl+P opens no dialog and a drag copies nothing;
    inspect shows both. A file without them: Ctrl+P opens the print dialog."""
    h.need_tool("xclip")
    document = reader_document(session)
    exe = session.brand("Locked", "--caption", "E2E locked", "--working-name", "locked.pdf",
                        "--no-print", "--no-copy", document=document)
    listing = h.run([h.Config.brand, "inspect", exe]).stdout.decode()
    check("reader\tprint=no\tcopy=no\tresume=yes" in listing, f"inspect shows {listing!r}")
    check(re.search(r"minimumviewer\tint32\t4\n", listing, re.I) is not None,
          f"the file carries no MinimumViewer 4: {listing!r}")
    with Program(session, exe, session.start(exe), "E2E locked", "locked.pdf",
                 document=document) as program:
        viewer = program.open_viewer("locked")
        index = d.READER_FIRST_PAGE.index(d.READER_SELECT_LINE)
        start, end = line_point(viewer, index, x=70), line_point(viewer, index, x=380)
        h.run(["xdotool", "mousemove", "--window", str(viewer.window), *map(str, start),
               "mousedown", "1", "mousemove", "--window", str(viewer.window), *map(str, end),
               "mouseup", "1"])
        viewer.key("ctrl+c")
        time.sleep(0.5)
        for which in ("clipboard", "primary"):
            held = h.run(["xclip", "-o", "-selection", which], check_rc=False, timeout=5).stdout
            check(b"Select" not in held, f"--no-copy: the {which} selection holds {held!r}")
        viewer.key("ctrl+p")
        time.sleep(1.5)
        check(program.app.windows("^Print$") == [], "--no-print: a print dialog opened")

    plain = session.brand("Open", "--caption", "E2E open", "--working-name", "open.pdf",
                          document=document)
    with Program(session, plain, session.start(plain), "E2E open", "open.pdf",
                 document=document) as program:
        viewer = program.open_viewer("open")
        viewer.key("ctrl+p")
        dialog = program.app.wait_window("Print", timeout=10)
        session.shot(dialog, "print-dialog")
        xwindows.key(dialog, "Escape")
        h.wait_for("the print dialog to close", lambda: not program.app.windows("^Print$"))


@case(timeout=120, screen="1920x1080x24")
def case_reader_scaled_screen(session):
    """At twice the scale on a 1920 x 1080 screen the design does not fit: the viewer opens at
    the largest size that does, its four buttons laid out inside it."""
    session.env["QT_SCALE_FACTOR"] = "2"
    document = reader_document(session)
    with running_viewer(session, "Scaled", "E2E scaled", "scaled.pdf",
                        document=document) as program:
        viewer = program.viewer
        g = xwindows.geometry(viewer.window)
        sw, sh = xwindows.screen_size()
        log(f"viewer at {g['X']},{g['Y']} {g['WIDTH']}x{g['HEIGHT']} on {sw}x{sh}")
        check(g["X"] >= 0 and g["Y"] >= 0 and g["X"] + g["WIDTH"] <= sw and
              g["Y"] + g["HEIGHT"] <= sh, "the viewer does not fit on the screen")
        image = viewer.shot("scaled")
        # The button row, below the document area.
        text = images.read_text(image.crop(0, image.height - 110, image.width, 110), scale=2)
        for caption in BUTTONS:
            check(images.text_contains(text, caption),
                  f"the button {caption!r} is not seen: {text!r}")




@case(timeout=300)
def case_reader_find_long_document(session):
    """Find of a word on every page, typed in the middle of a document of 2000 pages: the
    search goes on while the window answers, the run is never ended for it, the count comes out
    right and the hit shown is the first from the page the reader is on; the place is kept."""
    pages = 2000
    document = d.write(session, "long.pdf", d.text_pdf(
        [[f"Page {n} of the long one", "and the word again"] for n in range(1, pages + 1)]))
    hits = 2 * pages
    with running_viewer(session, "Long", "E2E long find", "long.pdf",
                        document=document) as program:
        viewer = program.viewer
        viewer.key("ctrl+g", *str(pages // 2), "Return")
        time.sleep(1)
        viewer.key("ctrl+f")
        time.sleep(0.3)
        xwindows.type_text(viewer.window, "the")
        first = 2 * (pages // 2 - 1) + 1
        h.wait_for(f"the find bar to read {first} of {hits}",
                   lambda: f"{first}of{hits}" in read_find_bar(viewer), timeout=120)
        check(program.app.running(), "the run ended during the search")
        area = viewer.settled("found", shows_page)
        images.expect_text(area, f"Page {pages // 2} of", "the hit shown")
        viewer.key("Escape")
        time.sleep(0.3)
    lines = open(places_file(session), encoding="ascii").read().splitlines()
    check(len(lines) == 2 and lines[1].split()[1] == str(pages // 2),
          f"the places file holds {lines}, not page {pages // 2}")


# A manual of a few hundred pages, with page labels, an outline and links throughout.
VALGRIND_MANUAL = "/usr/share/doc/valgrind/valgrind_manual.pdf.gz"


@case(timeout=600)
def case_reader_resume_last_page(session):
    """A real manual left at its last page opens there again, start after start: each of 50
    starts shows its viewer and ends normally, and the place is still the last page."""
    import gzip
    if not os.path.exists(VALGRIND_MANUAL):
        raise h.CaseSkipped(f"no {VALGRIND_MANUAL} on this machine (Debian's valgrind)")
    with gzip.open(VALGRIND_MANUAL) as f:
        document = d.write(session, "manual.pdf", f.read())
    exe = session.brand("Late", "--caption", "E2E late", "--working-name", "late.pdf",
                        document=document)
    with Program(session, exe, session.start(exe), "E2E late", "late.pdf",
                 document=document) as program:
        viewer = program.open_viewer("first-start")
        viewer.key("End")
        time.sleep(1)

    def kept_page():
        lines = open(places_file(session), encoding="ascii").read().splitlines()
        check(len(lines) == 2, f"the places file holds {lines}")
        return int(lines[1].split()[1])
    last = kept_page()
    check(last > 300, f"End left the manual at page {last}")
    for start in range(50):
        app = session.start(exe)
        window = app.wait_window("E2E late")
        time.sleep(0.3)
        xlib.close(window)
        rc = app.wait_exit()
        check(rc == 0, f"start {start + 1}: the viewer ended with status {rc}")
    check(kept_page() == last, f"after 50 starts the place is page {kept_page()}, not {last}")
