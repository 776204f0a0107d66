"""Screenshots as the end-to-end cases read them: a window's pixels, and the text a person would
read in them, by OCR (tesseract).
"""

import collections
import difflib
import statistics

from harness import check, need_tool, run


class Image:
    """An RGB screenshot, 3 bytes a pixel, rows top to bottom."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, bytes(data)
        check(len(self.data) == width * height * 3, "screenshot has the wrong length")

    @classmethod
    def from_ppm(cls, blob):
        # P6 header: magic, width, height, maxval, each followed by white space.
        fields = []
        pos = 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        pos += 1
        check(fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format")
        return cls(int(fields[1]), int(fields[2]), blob[pos:])

    @classmethod
    def of_window(cls, window):
        blob = run(["import", "-window", str(window), "-depth", "8", "ppm:-"]).stdout
        return cls.from_ppm(blob)

    def save(self, path):
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        run(["convert", "ppm:-", path], input=header + self.data)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def crop(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        rows = [self.data[(r * self.width + x0) * 3:(r * self.width + x1) * 3]
                for r in range(y0, y1)]
        return Image(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def luma(self):
        d = self.data
        return bytes((d[i] * 299 + d[i + 1] * 587 + d[i + 2] * 114) // 1000
                     for i in range(0, len(d), 3))

    def mask(self, predicate):
        """One bool a pixel, row-major: predicate(r, g, b)."""
        d = self.data
        return [predicate(d[i], d[i + 1], d[i + 2]) for i in range(0, len(d), 3)]

    def count(self, predicate):
        return sum(self.mask(predicate))

    def dark_mask(self, limit=100):
        return [v < limit for v in self.luma()]

    def rows_with(self, mask, minimum=1):
        w = self.width
        return [sum(mask[r * w:(r + 1) * w]) >= minimum for r in range(self.height)]

    def columns_with(self, mask, minimum=1):
        w, h = self.width, self.height
        return [sum(mask[r * w + c] for r in range(h)) >= minimum for c in range(w)]

    def colours(self):
        d = self.data
        return {d[i:i + 3] for i in range(0, len(d), 3)}

    def row(self, y):
        return self.data[y * self.width * 3:(y + 1) * self.width * 3]

    def difference(self, other, tolerance=24):
        """The fraction of pixels whose channels differ by more than tolerance."""
        if (self.width, self.height) != (other.width, other.height):
            return 1.0
        changed = 0
        for y in range(self.height):
            a, b = self.row(y), other.row(y)
            if a == b:
                continue
            for i in range(0, len(a), 3):
                if (abs(a[i] - b[i]) > tolerance or abs(a[i + 1] - b[i + 1]) > tolerance
                        or abs(a[i + 2] - b[i + 2]) > tolerance):
                    changed += 1
        return changed / max(1, self.width * self.height)

    def same_view(self, other, max_shift=12):
        """How much of this image's printed rows the other shows, allowing for a vertical shift
        of up to max_shift pixels (a page scrolled a little): 1.0 is the same picture."""
        if self.width != other.width:
            return 0.0
        # Rows with print on them; the edges, where the view's margins are, do not count.
        edge = min(30, self.width // 4)

        def printed(y):
            row = self.row(y)
            return len({row[i:i + 3] for i in range(edge * 3, (self.width - edge) * 3, 3)}) > 1
        content = [y for y in range(self.height) if printed(y)]
        if not content:
            return 1.0 if self.data == other.data else 0.0
        best = 0.0
        for dy in range(-max_shift, max_shift + 1):
            rows = [y for y in content if 0 <= y + dy < other.height]
            if len(rows) < 0.8 * len(content):
                continue
            same = sum(self.row(y) == other.row(y + dy) for y in rows)
            best = max(best, same / len(content))
        return best


def runs(flags, gap=0):
    """Maximal runs of true values as (start, end exclusive), merging runs closer than gap."""
    result = []
    start = None
    for i, f in enumerate(flags + [False]):
        if f and start is None:
            start = i
        elif not f and start is not None:
            if result and start - result[-1][1] <= gap:
                result[-1] = (result[-1][0], i)
            else:
                result.append((start, i))
            start = None
    return result


# ---------------------------------------------------------------------------------------------
# Text as a person reads it: OCR of a screenshot.

def read_text(image, scale=4):
    """The text tesseract reads in the image, whitespace collapsed to single blanks."""
    need_tool("tesseract")
    header = f"P6\n{image.width} {image.height}\n255\n".encode()
    png = run(["convert", "ppm:-", "-resize", f"{scale * 100}%", "-colorspace", "Gray",
               "png:-"], input=header + image.data).stdout
    out = run(["tesseract", "stdin", "stdout", "--psm", "11"], input=png).stdout
    return " ".join(out.decode(errors="replace").split())


# A line of text read back: the top of its tallest letters, its letters' height, its words, and
# the bottom of its lowest letters.
Line = collections.namedtuple("Line", "top height text bottom")


def read_lines(image, scale=4):
    """The lines of text tesseract reads in the image, top to bottom, each with its top and
    height in the image's pixels, so that a blank line between two paragraphs shows as a gap."""
    need_tool("tesseract")
    header = f"P6\n{image.width} {image.height}\n255\n".encode()
    png = run(["convert", "ppm:-", "-resize", f"{scale * 100}%", "-colorspace", "Gray",
               "png:-"], input=header + image.data).stdout
    out = run(["tesseract", "stdin", "stdout", "--psm", "4", "tsv"], input=png).stdout
    lines = collections.OrderedDict()
    for row in out.decode(errors="replace").splitlines()[1:]:
        fields = row.split("\t")
        # level, page, block, paragraph, line, word, left, top, width, height, conf, text
        if len(fields) < 12 or fields[0] != "5" or not fields[11].strip():
            continue
        word = (int(fields[7]) / scale, int(fields[9]) / scale, fields[11].strip())
        lines.setdefault(tuple(fields[2:5]), []).append(word)
    found = []
    for words in lines.values():
        # A picture read as a "word" beside the text (an icon) stands much taller than the
        # letters and is left out; the line's top is that of its tallest letters.
        height = statistics.median(w[1] for w in words)
        words = [w for w in words if w[1] <= 1.8 * height]
        found.append(Line(min(w[0] for w in words), height, " ".join(w[2] for w in words),
                          max(w[0] + w[1] for w in words)))
    return sorted(found, key=lambda line: line.top)


def read_words(image, scale=4):
    """The words tesseract reads in the image, each as (left, top, width, height, text) in the
    image's pixels, so that a caption can be clicked where it is read."""
    need_tool("tesseract")
    header = f"P6\n{image.width} {image.height}\n255\n".encode()
    png = run(["convert", "ppm:-", "-resize", f"{scale * 100}%", "-colorspace", "Gray",
               "png:-"], input=header + image.data).stdout
    out = run(["tesseract", "stdin", "stdout", "--psm", "11", "tsv"], input=png).stdout
    words = []
    for row in out.decode(errors="replace").splitlines()[1:]:
        fields = row.split("\t")
        if len(fields) < 12 or fields[0] != "5" or not fields[11].strip():
            continue
        left, top, width, height = (int(f) / scale for f in fields[6:10])
        words.append((left, top, width, height, fields[11].strip()))
    return words


def text_contains(text, wanted, ratio=0.88):
    """Whether the OCR text holds wanted, allowing a misread letter or two in a long phrase."""
    if wanted in text:
        return True
    n = len(wanted)
    for size in (n - 1, n, n + 1):
        for start in range(0, max(1, len(text) - size + 1)):
            if difflib.SequenceMatcher(None, text[start:start + size], wanted).ratio() >= ratio:
                return True
    return False


def expect_text(image, wanted, where):
    text = read_text(image)
    check(text_contains(text, wanted), f"{where}: expected the text {wanted!r}, read {text!r}")
    return text
