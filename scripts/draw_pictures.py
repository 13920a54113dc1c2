#!/usr/bin/env python3
# Draws the terminal's pictures (splash, login title, about) and the test
# tool-bar strip as PNG files; run from the repository root.
import zlib, struct, random, sys
def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y*w*3:(y+1)*w*3]) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

def picture(w, h, seed, bars):
    random.seed(seed)
    px = bytearray(w * h * 3)
    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            i = (y * w + x) * 3; px[i:i+3] = bytes(c)
    # vertical gradient from deep blue to teal
    for y in range(h):
        t = y / max(1, h - 1)
        c = (int(20 + 10 * t), int(40 + 60 * t), int(90 + 40 * t))
        for x in range(w): put(x, y, c)
    # faint grid
    for x in range(0, w, 24):
        for y in range(h): put(x, y, (40, 70, 120))
    for y in range(0, h, 24):
        for x in range(w): put(x, y, (40, 70, 120))
    # candlesticks along a random walk
    price = h * 0.55; step = w // (bars + 1)
    for i in range(bars):
        o = price; c = price + random.uniform(-h * 0.08, h * 0.08)
        hi = min(o, c) - random.uniform(2, h * 0.05); lo = max(o, c) + random.uniform(2, h * 0.05)
        x0 = step // 2 + i * step; col = (90, 200, 120) if c < o else (230, 90, 80)
        for y in range(int(hi), int(lo)): put(x0 + step // 3, y, (220, 220, 220))
        for y in range(int(min(o, c)), int(max(o, c)) + 2):
            for x in range(x0 + 2, x0 + 2 * step // 3): put(x, y, col)
        price = min(max(c, h * 0.2), h * 0.8)
    # light band at the bottom
    for y in range(h - 6, h):
        for x in range(w): put(x, y, (200, 200, 200))
    return px

png('terminal/resources/registry/splash.png', 400, 240, picture(400, 240, 1, 24))
png('terminal/resources/registry/login_title.png', 495, 102, picture(495, 102, 2, 30))
png('terminal/resources/registry/about.png', 495, 102, picture(495, 102, 3, 30))

# A test strip of three 16x16 images: key-colour background with a square
# of a different colour in each.
w, h = 48, 16; px = bytearray(w * h * 3)
cols = [(10, 120, 200), (200, 40, 40), (30, 160, 60)]
for y in range(h):
    for x in range(w):
        i = (y * w + x) * 3; k = x // 16
        px[i:i+3] = bytes(cols[k]) if 4 <= x % 16 < 12 and 4 <= y < 12 else bytes((255, 0, 220))
png('tests/terminal/shell/data/strip.png', w, h, px)
