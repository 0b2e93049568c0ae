#!/usr/bin/env python3
"""Draws the program's own images: system/banner.gif, system/newwindow.gif, system/icon.ico.

Pure Python with no dependencies: a 5x7 pixel font, a GIF (LZW) writer and an ICO writer.
Usage: make_artwork.py OUTPUT-FOLDER
"""

import os
import struct
import sys

FONT = {  # 5x7 glyphs, one string of five bits per row
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10111", "10001", "10001", "01111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    " ": ["00000"] * 7,
}

NAVY, TEAL, WHITE, GOLD, TRANSPARENT = (16, 42, 67), (22, 120, 122), (255, 255, 255), (236, 180, 40), None


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def shield(pixels, left, top, size, body, rim):
    """A shield: straight sides down to the middle, then tapering to a point, with a rim."""
    def half_width(y):
        if y >= size:
            return 0
        taper_from = size * 11 // 20
        if y < taper_from:
            return size // 2
        return round(size / 2 * (size - y) / (size - taper_from))

    for y in range(size):
        half = half_width(y)
        for x in range(size // 2 - half, size // 2 + half):
            inside_below = abs(x - size // 2 + 0.5) < half_width(y + 1)
            edge = y == 0 or x in (size // 2 - half, size // 2 + half - 1) or not inside_below
            stripe = abs(x - size // 2 + 0.5) < max(1, size // 10) and 0 < y
            pixels[top + y][left + x] = rim if edge or stripe else body


def text(pixels, left, top, words, scale, colour):
    x = left
    for ch in words:
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            pixels[top + row * scale + dy][x + col * scale + dx] = colour
        x += 6 * scale


def banner():
    width, height = 515, 54
    pixels = canvas(width, height, NAVY)
    for x in range(width):  # a band of teal that fades to navy
        share = x / (width - 1)
        colour = tuple(round(t * (1 - share) + n * share) for t, n in zip(TEAL, NAVY))
        for y in range(height):
            pixels[y][x] = colour
    shield(pixels, 14, 7, 40, GOLD, WHITE)
    text(pixels, 70, 13, "TARVEL SITE GUARD", 4, WHITE)
    return pixels


def new_window_icon():
    pixels = canvas(11, 11, TRANSPARENT)
    for y in range(2, 11):
        for x in range(0, 9):
            pixels[y][x] = NAVY if y in (2, 3, 10) or x in (0, 8) else WHITE
    for i in range(5):  # an arrow out of the window's top right corner
        pixels[5 - i][5 + i] = TEAL
    for x in range(7, 11):
        pixels[0][x] = TEAL
    for y in range(0, 4):
        pixels[y][10] = TEAL
    return pixels


def window_icon(size):
    pixels = canvas(size, size, TRANSPARENT)
    shield(pixels, 0, 0, size, GOLD, NAVY)
    return pixels


def lzw(indices, min_code_size):
    """GIF's variable-width LZW, packed least significant bit first."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0
    width = min_code_size + 1

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear)
    current = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code, width = end + 1, min_code_size + 1
        current = (index,)
    if current:
        emit(table[current])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(pixels):
    height, width = len(pixels), len(pixels[0])
    colours = sorted({c for row in pixels for c in row if c is not None})
    palette = colours + ([(0, 0, 0)] if any(c is None for row in pixels for c in row) else [])
    size_bits = max(1, (len(palette) - 1).bit_length())
    palette += [(0, 0, 0)] * ((1 << size_bits) - len(palette))
    lookup = {c: i for i, c in enumerate(colours)}
    transparent = len(colours)
    indices = [lookup.get(c, transparent) for row in pixels for c in row]
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | (size_bits - 1), 0, 0)
    data += b"".join(bytes(c) for c in palette)
    if transparent < len(palette) and any(c is None for row in pixels for c in row):
        data += b"\x21\xF9\x04\x01\x00\x00" + bytes([transparent]) + b"\x00"
    data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    min_code = max(2, size_bits)
    data.append(min_code)
    stream = lzw(indices, min_code)
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data += bytes([len(chunk)]) + chunk
    data += b"\x00\x3B"
    return bytes(data)


def ico(images):
    """An icon file of 32-bit images with their AND masks."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for pixels in images:
        size = len(pixels)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        colour = bytearray()
        for row in reversed(pixels):
            for c in row:
                colour += bytes((0, 0, 0, 0)) if c is None else bytes((c[2], c[1], c[0], 255))
        stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(pixels):
            bits = bytearray(stride)
            for x, c in enumerate(row):
                if c is None:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        blob = header + colour + mask
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    files = {
        "banner.gif": gif(banner()),
        "newwindow.gif": gif(new_window_icon()),
        "icon.ico": ico([window_icon(16), window_icon(32)]),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as handle:
            handle.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
