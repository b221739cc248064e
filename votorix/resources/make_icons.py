#!/usr/bin/env python3
"""Draws the grade book's icons and pictures as plain PNG files (no imaging library needed).

Run from this directory; it rewrites the PNG files and votorix.qrc.
"""
import math
import os
import struct
import zlib


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def in_rounded_square(x, y, size, radius):
    cx = min(max(x, radius), size - 1 - radius)
    cy = min(max(y, radius), size - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


# Symbols are drawn white on a coloured tile; each is a test of a pixel in a 48 x 48 grid.
def sym_plus(x, y):
    return (20 <= x <= 27 and 10 <= y <= 37) or (20 <= y <= 27 and 10 <= x <= 37)

def sym_cross(x, y):
    return abs(x - y) <= 4 and 10 <= x <= 37 or abs(x + y - 47) <= 4 and 10 <= x <= 37

def sym_page(x, y):
    return 13 <= x <= 34 and 9 <= y <= 38 and not (16 <= x <= 31 and 12 <= y <= 35 and (y - 12) % 6 >= 2)

def sym_folder(x, y):
    return 8 <= x <= 39 and 16 <= y <= 36 or 8 <= x <= 22 and 12 <= y <= 16

def sym_disk(x, y):
    return 10 <= x <= 37 and 10 <= y <= 37 and not (16 <= x <= 31 and 12 <= y <= 20)

def sym_printer(x, y):
    return 8 <= x <= 39 and 18 <= y <= 31 or 14 <= x <= 33 and (10 <= y <= 17 or 32 <= y <= 38)

def sym_exit(x, y):
    return 10 <= x <= 14 and 10 <= y <= 37 or 18 <= y <= 22 and 18 <= x <= 37 or abs(x - 37 + abs(y - 20)) <= 2 and 30 <= x

def sym_info(x, y):
    return 21 <= x <= 26 and (11 <= y <= 16 or 20 <= y <= 37)

def sym_question(x, y):
    d = math.hypot(x - 23.5, y - 17)
    return (6 <= d <= 10 and not (y > 17 and x < 24)) or 21 <= x <= 26 and (24 <= y <= 29 or 33 <= y <= 37)

def sym_gear(x, y):
    a = math.atan2(y - 23.5, x - 23.5)
    d = math.hypot(x - 23.5, y - 23.5)
    outer = 14 + 3 * (1 if math.cos(8 * a) > 0 else 0)
    return 6 <= d <= outer

def sym_arrows(x, y):
    d = math.hypot(x - 23.5, y - 23.5)
    return 10 <= d <= 15 and not (x > 23 and y < 20)

def sym_star(x, y):
    a = math.atan2(y - 23.5, x - 23.5)
    d = math.hypot(x - 23.5, y - 23.5)
    return d <= 8 + 8 * abs(math.cos(2.5 * a))

def sym_lock(x, y):
    d = math.hypot(x - 23.5, y - 18)
    return 13 <= x <= 34 and 22 <= y <= 38 or 6 <= d <= 10 and y <= 22

def sym_user(x, y):
    return math.hypot(x - 23.5, y - 16) <= 7 or math.hypot(x - 23.5, y - 42) <= 15 and y <= 38

def sym_table(x, y):
    return 8 <= x <= 39 and 10 <= y <= 37 and ((x - 8) % 10 <= 1 or (y - 10) % 9 <= 1 or y <= 14)

def sym_chart(x, y):
    return 9 <= x <= 11 and 9 <= y <= 38 or 9 <= x <= 38 and 36 <= y <= 38 or abs(y - (34 - 0.7 * (x - 12))) <= 2 and 12 <= x <= 38

def sym_round(x, y):
    return 9 <= math.hypot(x - 23.5, y - 23.5) <= 14

def sym_pdf(x, y):
    return sym_page(x, y) and not (16 <= x <= 31 and 22 <= y <= 30)

SYMBOLS = {
    "plus": sym_plus, "cross": sym_cross, "page": sym_page, "folder": sym_folder, "disk": sym_disk,
    "printer": sym_printer, "exit": sym_exit, "info": sym_info, "question": sym_question,
    "gear": sym_gear, "arrows": sym_arrows, "star": sym_star, "lock": sym_lock, "user": sym_user,
    "table": sym_table, "chart": sym_chart, "round": sym_round, "pdf": sym_pdf,
}

ICONS = {
    "document-new": ("#2E8B57", "plus"),
    "document-open": ("#D9A520", "folder"),
    "document-save": ("#1F5FBF", "disk"),
    "document-print": ("#555555", "printer"),
    "document-print-preview": ("#777777", "printer"),
    "document-close": ("#B03030", "cross"),
    "document-properties": ("#4A6FA5", "page"),
    "document-export": ("#6A5ACD", "page"),
    "document-export-pdf": ("#C0392B", "pdf"),
    "document-export-csv": ("#27AE60", "table"),
    "application-exit": ("#8B0000", "exit"),
    "help-about": ("#2980B9", "info"),
    "help-about-license": ("#34495E", "page"),
    "help-contents": ("#16A085", "question"),
    "settings": ("#7F8C8D", "gear"),
    "settings-general": ("#7F8C8D", "gear"),
    "settings-appearance": ("#8E44AD", "star"),
    "settings-chart": ("#075EF7", "chart"),
    "settings-round": ("#D35400", "round"),
    "settings-template": ("#2C3E50", "table"),
    "system-software-update": ("#2471A3", "arrows"),
    "software-update-available": ("#E67E22", "star"),
    "subject-settings": ("#5D6D7E", "gear"),
    "list-add": ("#2E8B57", "plus"),
    "lock": ("#B7950B", "lock"),
    "user-info": ("#3E576F", "user"),
}


def icon_pixel(color, symbol, size=48):
    rgb = hex_rgb(color)
    def pixel(x, y):
        if not in_rounded_square(x, y, size, 8):
            return (0, 0, 0, 0)
        sx, sy = x * 48 / size, y * 48 / size
        if symbol(sx, sy):
            return (255, 255, 255, 255)
        return rgb + (255,)
    return pixel


def thermometer_pixel(color):
    rgb = hex_rgb(color)
    def pixel(x, y):
        bulb = math.hypot(x - 23.5, y - 37) <= 8
        tube = 19 <= x <= 28 and 6 <= y <= 37
        inner_tube = 21 <= x <= 26 and 18 <= y <= 37
        if bulb or inner_tube:
            return rgb + (255,)
        if tube:
            return (235, 235, 235, 255)
        if math.hypot(x - 23.5, y - 37) <= 10 or 17 <= x <= 30 and 4 <= y <= 37:
            return (90, 90, 90, 255)
        return (0, 0, 0, 0)
    return pixel


def banner_pixel(width, height, top, bottom, symbol=None):
    t, b = hex_rgb(top), hex_rgb(bottom)
    def pixel(x, y):
        f = y / max(1, height - 1)
        rgb = tuple(int(t[i] + (b[i] - t[i]) * f) for i in range(3))
        if symbol and height >= 40:
            size = min(height - 8, 48)
            ox, oy = 10, (height - size) // 2
            if ox <= x < ox + size and oy <= y < oy + size:
                if symbol((x - ox) * 48 / size, (y - oy) * 48 / size):
                    return (255, 255, 255, 255)
        return rgb + (255,)
    return pixel


def main():
    files = []
    for name, (color, symbol) in ICONS.items():
        path = "icons/default/48x48/%s.png" % name
        write_png(path, 48, 48, icon_pixel(color, SYMBOLS[symbol]))
        files.append(path)
    for name, color in (("gray", "#C4C4C4"), ("red", "#FF0000"), ("yellow", "#E68516"), ("green", "#00AA00")):
        path = "icons/default/48x48/thermo-%s.png" % name
        write_png(path, 48, 48, thermometer_pixel(color))
        files.append(path)
    path = "icons/icone/gear_48.png"
    write_png(path, 48, 48, icon_pixel("#7F8C8D", sym_gear))
    files.append(path)
    pictures = {
        "icon": (64, 64, icon_pixel("#075EF7", sym_chart, 64)),
        "big_icon": (128, 128, icon_pixel("#075EF7", sym_chart, 128)),
        "logo": (240, 64, banner_pixel(240, 64, "#075EF7", "#3E576F", sym_chart)),
        "mainEmpty": (720, 400, banner_pixel(720, 400, "#FFFFFF", "#DCE6F5")),
        "newFile": (366, 60, banner_pixel(366, 60, "#2E8B57", "#1E5B3A", sym_plus)),
        "fileInfo": (360, 60, banner_pixel(360, 60, "#4A6FA5", "#2C4466", sym_info)),
    }
    for name, (w, h, pixel) in pictures.items():
        path = "images/%s.png" % name
        write_png(path, w, h, pixel)
        files.append(path)

    with open("votorix.qrc", "w") as qrc:
        qrc.write("<RCC>\n")
        for prefix, folder in (("/icons", "icons/"), ("/immagini", "images/")):
            qrc.write('    <qresource prefix="%s">\n' % prefix)
            for f in sorted(files):
                if f.startswith(folder):
                    alias = f[len("icons/"):] if prefix == "/icons" else f
                    qrc.write('        <file alias="%s">%s</file>\n' % (alias, f))
            qrc.write("    </qresource>\n")
        qrc.write("</RCC>\n")


if __name__ == "__main__":
    main()
