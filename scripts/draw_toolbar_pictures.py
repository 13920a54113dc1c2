#!/usr/bin/env python3
# Draws the button pictures of the main frame's four tool bars and the news
# viewer's bar as PNG strips
# of 16x16 images (normal and greyed), the key colour marking the button face;
# run from the repository root. Simple glyphs of our own.
import math, struct, zlib

KEY = (255, 0, 220)
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
GREY, DARK = (128, 128, 128), (64, 64, 64)
RED, GREEN, BLUE = (200, 30, 30), (20, 150, 40), (30, 80, 200)
GOLD, YELLOW, NAVY = (200, 150, 20), (250, 220, 40), (20, 40, 120)
PAPER = (250, 250, 240)


def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y * w * 3:(y + 1) * w * 3]) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    open(path, 'wb').write(data)


class Icon:
    def __init__(self):
        self.px = [[KEY] * 16 for _ in range(16)]

    def put(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy; x0 += sx
            if e2 <= dx:
                err += dx; y0 += sy

    def rect(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c); self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c); self.put(x1, y, c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(16):
            for x in range(16):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.put(x, y, ring if ring and d > r - 1 else c)

    def circle(self, cx, cy, r, c):
        for y in range(16):
            for x in range(16):
                if abs(math.hypot(x - cx, y - cy) - r) < 0.5:
                    self.put(x, y, c)

    def text(self, rows, x0, y0, c):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == '#':
                    self.put(x0 + dx, y0 + dy, c)


def page(i, x0=2, y0=1, x1=12, y1=14):
    i.fill(x0, y0, x1, y1, PAPER)
    i.rect(x0, y0, x1, y1, DARK)


def magnifier(i, mark=None):
    i.disc(6, 6, 4.6, WHITE, ring=DARK)
    i.line(9, 9, 14, 14, DARK); i.line(10, 9, 14, 13, DARK)
    if mark == '+':
        i.line(4, 6, 8, 6, BLACK); i.line(6, 4, 6, 8, BLACK)
    elif mark == '-':
        i.line(4, 6, 8, 6, BLACK)
    elif mark == 'all':
        i.rect(4, 4, 8, 8, BLUE)


def candles(i):
    for x, top, o, c, bottom, col in ((3, 3, 5, 9, 11, GREEN), (7, 5, 7, 12, 14, RED), (11, 1, 3, 7, 9, GREEN)):
        i.line(x, top, x, bottom, DARK)
        i.fill(x - 1, o, x + 1, c, col)


def bell(i, body=GOLD, glow=None):
    if glow:
        i.disc(7.5, 7.5, 7.4, glow)
    i.fill(5, 4, 10, 10, body)
    i.line(4, 11, 11, 11, body); i.line(3, 12, 12, 12, body)
    i.line(6, 3, 9, 3, body); i.put(7, 2, DARK); i.put(8, 2, DARK)
    i.fill(7, 13, 8, 14, DARK)
    i.line(5, 4, 5, 10, DARK); i.line(10, 4, 10, 10, DARK)


def draw(name):
    i = Icon()
    if name == 'login':  # a key
        i.disc(4, 8, 3.2, GOLD, ring=DARK); i.put(4, 8, KEY)
        i.line(7, 8, 14, 8, DARK); i.line(7, 9, 14, 9, GOLD)
        i.line(11, 10, 11, 12, DARK); i.line(14, 10, 14, 12, DARK)
    elif name == 'tables':
        i.fill(1, 2, 14, 13, WHITE); i.fill(1, 2, 14, 4, BLUE); i.rect(1, 2, 14, 13, DARK)
        for y in (7, 10):
            i.line(1, y, 14, y, GREY)
        for x in (5, 10):
            i.line(x, 5, x, 13, GREY)
    elif name == 'closeall':
        i.fill(1, 1, 10, 9, WHITE); i.rect(1, 1, 10, 9, DARK); i.fill(1, 1, 10, 2, BLUE)
        i.fill(5, 5, 14, 13, WHITE); i.rect(5, 5, 14, 13, DARK); i.fill(5, 5, 14, 6, BLUE)
        i.line(7, 8, 12, 12, RED); i.line(12, 8, 7, 12, RED); i.line(8, 8, 12, 11, RED); i.line(11, 8, 7, 11, RED)
    elif name == 'neworder':
        page(i, 1, 1, 11, 14)
        for y in (4, 6, 8):
            i.line(3, y, 9, y, GREY)
        i.fill(10, 8, 12, 15, GREEN); i.fill(8, 10, 14, 12, GREEN)
    elif name == 'stoporder':
        i.disc(7.5, 7.5, 7, RED, ring=DARK); i.fill(3, 6, 12, 9, WHITE)
    elif name == 'transfer':
        i.line(2, 5, 13, 5, BLUE); i.line(10, 2, 13, 5, BLUE); i.line(10, 8, 13, 5, BLUE)
        i.line(2, 11, 13, 11, GREEN); i.line(2, 11, 5, 8, GREEN); i.line(2, 11, 5, 14, GREEN)
    elif name == 'chart':
        candles(i); i.line(0, 15, 15, 15, DARK); i.line(0, 0, 0, 15, DARK)
    elif name == 'log':
        page(i)
        for y in (4, 7, 10):
            i.line(4, y, 10, y, BLUE)
        i.line(4, 12, 8, 12, BLUE)
    elif name == 'settings':  # a gear
        for k in range(8):
            a = k * math.pi / 4
            i.fill(round(7.5 + 6 * math.cos(a)) - 1, round(7.5 + 6 * math.sin(a)) - 1,
                   round(7.5 + 6 * math.cos(a)), round(7.5 + 6 * math.sin(a)), GREY)
        i.disc(7.5, 7.5, 5, GREY, ring=DARK); i.disc(7.5, 7.5, 2, KEY)
    elif name == 'fullscreen':
        i.rect(3, 3, 12, 12, DARK)
        for (x, y, dx, dy) in ((0, 0, 1, 1), (15, 0, -1, 1), (0, 15, 1, -1), (15, 15, -1, -1)):
            i.line(x, y, x + 3 * dx, y + 3 * dy, BLUE)
            i.line(x, y, x + 2 * dx, y, BLUE); i.line(x, y, x, y + 2 * dy, BLUE)
    elif name == 'help':
        i.disc(7.5, 7.5, 7, BLUE)
        i.text([' ### ', '#   #', '    #', '   # ', '  #  ', '     ', '  #  '], 5, 4, WHITE)
    elif name == 'line':
        i.line(1, 12, 5, 6, BLUE); i.line(5, 6, 9, 9, BLUE); i.line(9, 9, 14, 2, BLUE)
    elif name == 'bars':
        for x, top, o, c, bottom in ((3, 3, 5, 9, 11), (8, 5, 7, 12, 14), (13, 1, 3, 7, 9)):
            i.line(x, top, x, bottom, NAVY); i.line(x - 2, o, x, o, NAVY); i.line(x, c, x + 2, c, NAVY)
    elif name == 'candles':
        candles(i)
    elif name == 'grid':
        for k in (2, 7, 12):
            i.line(k, 0, k, 15, GREY); i.line(0, k, 15, k, GREY)
        i.rect(0, 0, 15, 15, DARK)
    elif name in ('zoomin', 'zoomout', 'zoomall'):
        magnifier(i, {'zoomin': '+', 'zoomout': '-', 'zoomall': 'all'}[name])
    elif name == 'today':
        i.fill(1, 2, 14, 14, WHITE); i.fill(1, 2, 14, 5, RED); i.rect(1, 2, 14, 14, DARK)
        i.text(['  # ', ' ## ', '  # ', '  # ', ' ###'], 5, 7, BLACK)
    elif name == 'timestep':
        i.disc(7.5, 7.5, 7, WHITE, ring=DARK); i.line(7, 3, 7, 8, BLACK); i.line(7, 8, 11, 8, BLACK)
    elif name == 'pointer':
        for y in range(11):
            i.line(3, 2 + y, 3 + y * 6 // 10, 2 + y, BLACK)
        i.line(6, 10, 9, 15, BLACK); i.line(7, 10, 10, 15, BLACK)
    elif name == 'hline':
        i.line(0, 8, 15, 8, BLUE); i.line(0, 7, 15, 7, BLUE)
    elif name == 'vline':
        i.line(7, 0, 7, 15, BLUE); i.line(8, 0, 8, 15, BLUE)
    elif name == 'tline':
        i.line(1, 14, 14, 1, BLUE); i.line(2, 14, 14, 2, BLUE)
    elif name == 'fibo':
        for y, c in ((2, RED), (6, GREEN), (9, BLUE), (11, GREEN), (14, RED)):
            i.line(1, y, 14, y, c)
    elif name == 'indicator':
        i.rect(0, 0, 15, 15, GREY)
        for x in range(1, 15):
            i.put(x, round(8 - 4 * math.sin(x / 2.3)), RED)
    elif name == 'delone':
        i.line(1, 13, 9, 5, BLUE); i.line(8, 9, 14, 15, RED); i.line(14, 9, 8, 15, RED)
        i.line(9, 9, 14, 14, RED); i.line(13, 9, 8, 14, RED)
    elif name == 'delall':
        for d in (0, 1):
            i.line(2 + d, 2, 13, 13 - d, RED); i.line(13 - d, 2, 2, 13 - d, RED)
    elif name == 'find':
        magnifier(i)
    elif name == 'bell':
        bell(i)
    elif name == 'bellhot':
        bell(i, RED, glow=YELLOW)
    elif name == 'rules':
        bell(i)
        i.fill(9, 9, 15, 15, WHITE); i.rect(9, 9, 15, 15, DARK)
        for y in (11, 13):
            i.line(11, y, 13, y, BLUE)
    elif name in ('first', 'prev', 'next', 'last'):
        # Triangles pointing the way of the step; a bar at the end for the
        # first and the last news.
        back = name in ('first', 'prev')
        tips = (4, 9) if name in ('first', 'last') else (6,)
        for tip in tips:
            for k in range(6):
                x = tip + k if back else 15 - tip - k
                i.line(x, 8 - k, x, 7 + k, NAVY)
        if name == 'first':
            i.fill(2, 2, 3, 13, NAVY)
        elif name == 'last':
            i.fill(12, 2, 13, 13, NAVY)
    elif name == 'wrap':  # a line running on to the next one
        i.line(1, 3, 12, 3, DARK); i.line(1, 7, 10, 7, DARK)
        i.line(12, 3, 14, 5, BLUE); i.line(14, 5, 14, 9, BLUE); i.line(14, 9, 12, 11, BLUE)
        i.line(12, 11, 4, 11, BLUE); i.line(4, 11, 6, 9, BLUE); i.line(4, 11, 6, 13, BLUE)
    elif name == 'blank':
        pass
    else:
        raise ValueError(name)
    return i


def greyed(c):
    if c == KEY:
        return c
    v = (c[0] * 30 + c[1] * 59 + c[2] * 11) // 100
    v = 128 + v // 2
    return (v, v, v)


def strip(path, names, grey=False):
    icons = [draw(n) for n in names]
    w, h = 16 * len(icons), 16
    px = bytearray(w * h * 3)
    for k, icon in enumerate(icons):
        for y in range(16):
            for x in range(16):
                c = icon.px[y][x]
                if grey:
                    c = greyed(c)
                o = (y * w + k * 16 + x) * 3
                px[o:o + 3] = bytes(c)
    png(path, w, h, px)


BARS = {
    # main bar: login, tables, close all, new order, stop order, transfer,
    # chart, event log, settings, full screen, help
    ('419', '420'): ['login', 'tables', 'closeall', 'neworder', 'stoporder', 'transfer', 'chart', 'log', 'settings',
                     'fullscreen', 'help'],
    # chart bar: line, bars, candles, grid, zoom in/out, whole chart, today,
    # time step, pointer, horizontal, vertical and trend lines, Fibonacci,
    # indicator, delete selected, delete all
    ('421', '423'): ['line', 'bars', 'candles', 'grid', 'zoomin', 'zoomout', 'zoomall', 'today', 'timestep', 'pointer',
                     'hline', 'vline', 'tline', 'fibo', 'indicator', 'delone', 'delall'],
    # search bar: the box's place, find
    ('427', '428'): ['blank', 'find'],
    # alerts bar: notices, the count's and the title's places, rules, and
    # the notice button's blinking picture
    ('424', '425'): ['bell', 'blank', 'blank', 'rules', 'bellhot'],
    # news viewer: first, previous, next and last news, word wrap
    ('429', '426'): ['first', 'prev', 'next', 'last', 'wrap'],
}

for (normal, disabled), names in BARS.items():
    strip('terminal/resources/bitmap/%s.png' % normal, names)
    strip('terminal/resources/bitmap/%s.png' % disabled, names, grey=True)
