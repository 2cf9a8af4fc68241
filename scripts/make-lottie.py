#!/usr/bin/env python3
"""Writes the seven Lottie documents of resources/lottie/.

Standard library only. Every shape is built from paths, ellipses and
rectangles (rlottie ignores text layers, so letters are stroked paths).
Run from anywhere:  python3 scripts/make-lottie.py
"""
import json
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "lottie")


# ---------------------------------------------------------------- building blocks

def rgb(hex_colour, alpha=1.0):
    h = hex_colour.lstrip("#")
    return [round(int(h[i:i + 2], 16) / 255, 4) for i in (0, 2, 4)] + [alpha]


def static(value):
    return {"a": 0, "k": value}


def anim(keys, ease="inout"):
    """keys: list of (frame, value). Values are numbers or lists."""
    curves = {
        "inout": ({"x": [0.42], "y": [1]}, {"x": [0.58], "y": [0]}),
        "out": ({"x": [0.2], "y": [1]}, {"x": [0.3], "y": [0]}),
        "linear": ({"x": [1], "y": [1]}, {"x": [0], "y": [0]}),
    }
    i, o = curves[ease]
    frames = []
    for n, (t, v) in enumerate(keys):
        v = v if isinstance(v, list) else [v]
        k = {"t": t, "s": v}
        if n < len(keys) - 1:
            k["i"] = i
            k["o"] = o
        frames.append(k)
    return {"a": 1, "k": frames}


def prop(v):
    """A static value, or an animated one when given a list of (frame, value)."""
    if isinstance(v, dict):
        return v
    return static(v)


def transform(p=(0, 0), a=(0, 0), s=(100, 100), r=0, o=100):
    return {"ty": "tr", "p": prop(list(p) if isinstance(p, tuple) else p),
            "a": prop(list(a) if isinstance(a, tuple) else a),
            "s": prop(list(s) if isinstance(s, tuple) else s),
            "r": prop(r), "o": prop(o), "sk": static(0), "sa": static(0)}


def ellipse(size, pos=(0, 0)):
    return {"ty": "el", "d": 1, "p": prop(list(pos) if isinstance(pos, tuple) else pos),
            "s": prop(list(size) if isinstance(size, tuple) else size)}


def rect(size, pos=(0, 0), radius=0):
    return {"ty": "rc", "d": 1, "p": static(list(pos)), "s": static(list(size)), "r": static(radius)}


def path(points, closed=False):
    pts = [[round(x, 2), round(y, 2)] for x, y in points]
    zero = [[0, 0] for _ in pts]
    return {"ty": "sh", "ks": static({"i": zero, "o": zero, "v": pts, "c": closed})}


def fill(colour, opacity=100):
    return {"ty": "fl", "c": static(colour), "o": prop(opacity), "r": 1}


def stroke(colour, width, opacity=100):
    return {"ty": "st", "c": static(colour), "o": prop(opacity), "w": prop(width), "lc": 2, "lj": 2, "ml": 4}


def trim(start=0, end=100, offset=0):
    return {"ty": "tm", "s": prop(start), "e": prop(end), "o": prop(offset), "m": 1}


def group(items, **tr):
    return {"ty": "gr", "it": items + [transform(**tr)]}


class Doc:
    def __init__(self, name, w, h, fr, ip, op):
        self.d = {"v": "5.7.4", "fr": fr, "ip": ip, "op": op, "w": w, "h": h, "nm": name,
                  "ddd": 0, "assets": [], "layers": []}

    def layer(self, name, shapes, p=None, a=(0, 0), s=(100, 100), r=0, o=100, ip=None, op=None):
        """Layers are added top-most first."""
        d = self.d
        p = p if p is not None else (0, 0)

        def v3(x):
            return prop(list(x) + [0] if isinstance(x, tuple) else x)
        d["layers"].append({
            "ddd": 0, "ind": len(d["layers"]) + 1, "ty": 4, "nm": name, "sr": 1,
            "ks": {"o": prop(o), "r": prop(r), "p": v3(p), "a": v3(a),
                   "s": prop(list(s) + [100] if isinstance(s, tuple) else s)},
            "ao": 0, "shapes": shapes,
            "ip": d["ip"] if ip is None else ip, "op": d["op"] if op is None else op,
            "st": 0, "bm": 0})

    def write(self):
        name = self.d["nm"]
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(self.d, f, separators=(",", ":"))
            f.write("\n")


def arc(cx, cy, rx, ry, a0, a1, steps=10):
    """Points on an ellipse, angles in degrees, counter-clockwise on screen."""
    out = []
    for n in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * n / steps)
        out.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return out


# ---------------------------------------------------------------- stroke letters
# Glyphs on a 6 x 10 grid (y down); each is a list of polylines and an advance.

GLYPHS = {
    "T": ([[(0, 0), (6, 0)], [(3, 0), (3, 10)]], 7.5),
    "A": ([[(0, 10), (3, 0), (6, 10)], [(1.2, 6.2), (4.8, 6.2)]], 7.5),
    "R": ([[(0, 10), (0, 0), (3.5, 0)] + arc(3.5, 2.5, 2.3, 2.5, 90, -90)[1:] + [(0, 5)],
           [(3, 5), (6, 10)]], 7.5),
    "N": ([[(0, 10), (0, 0), (6, 10), (6, 0)]], 7.8),
    "W": ([[(0, 0), (1.8, 10), (3.75, 3), (5.7, 10), (7.5, 0)]], 9.2),
    "I": ([[(0.5, 0), (0.5, 10)]], 2.8),
    "C": ([arc(3.2, 5, 3.2, 5, 45, 315, 16)], 7.4),
    "K": ([[(0, 0), (0, 10)], [(5.6, 0), (0, 6.2)], [(2.2, 4.2), (6, 10)]], 7.3),
    "S": ([arc(3, 2.5, 3, 2.5, 15, 270, 10) + arc(3, 7.5, 3, 2.5, 90, -165, 10)[1:]], 7.3),
    "E": ([[(5.5, 0), (0, 0), (0, 10), (5.5, 10)], [(0, 5), (4.4, 5)]], 7.0),
}


def word(text, scale, origin):
    """Polylines of a word, scaled, top-left at origin; returns (letters, width)."""
    x = 0.0
    letters = []
    for ch in text:
        strokes, adv = GLYPHS[ch]
        letters.append([[(origin[0] + (x + px) * scale, origin[1] + py * scale) for px, py in s] for s in strokes])
        x += adv
    return letters, (x - 1.5) * scale


# ---------------------------------------------------------------- the documents

WHITE = rgb("#FFFFFF")
CORNSILK = rgb("#FFF8DC")
SABER = rgb("#4FC3F7")
SABER_CORE = rgb("#E1F5FE")


def obi():
    """Greeting: a light blade ignites, then the name is written in light."""
    d = Doc("ObiLottie", 320, 320, 30, 0, 148)
    letters, width = word("TARNWICK", 4.4, (0, 0))
    ox = (320 - width) / 2
    top = 96
    shapes_core, shapes_glow = [], []
    for n, strokes in enumerate(letters):
        start = 14 + n * 6
        paths = [path([(x + ox, y + top) for x, y in s]) for s in strokes]
        tm = trim(0, anim([(start, 0), (start + 14, 100)], "out"))
        shapes_core.append(group(paths + [tm, stroke(WHITE, 4.5)]))
        shapes_glow.append(group([dict(p) for p in paths] + [dict(tm), stroke(SABER, 12, 35)]))
    d.layer("Name", shapes_core)
    d.layer("NameGlow", shapes_glow)

    sub, sub_width = word("SCANNER", 2.2, (0, 0))
    sx = (320 - sub_width) / 2
    sub_shapes = [group([path([(x + sx, y + 178) for x, y in s]) for s in strokes] + [stroke(CORNSILK, 2.6)])
                  for strokes in sub]
    d.layer("Subtitle", sub_shapes, o=anim([(70, 0), (92, 100)]),
            p=anim([(70, [0, 12, 0]), (92, [0, 0, 0])], "out"))

    blade = [path([(30, 226), (290, 226)])]
    d.layer("Blade", [group(blade + [trim(0, anim([(0, 0), (12, 100)], "out")), stroke(SABER_CORE, 4)]),
                      group([dict(blade[0]), trim(0, anim([(0, 0), (12, 100)], "out")),
                             stroke(SABER, anim([(12, 12), (40, 16), (70, 11), (100, 16), (147, 12)]), 45)])])
    d.layer("Hilt", [group([rect((26, 10), (18, 226), 3), fill(rgb("#9E9E9E"))]),
                     group([rect((6, 12), (26, 226), 1), fill(rgb("#424242"))])],
            o=anim([(0, 0), (4, 100)]))
    d.write()


def busy():
    """Loading spinner: a blue arc chasing round a faint track, one turn per loop."""
    d = Doc("BusyLottie", 500, 500, 90, 0, 130)
    ring = ellipse((300, 300))
    d.layer("Arc", [group([ring, trim(anim([(0, 0), (65, 30), (130, 0)]), anim([(0, 30), (65, 85), (130, 30)]),
                                      anim([(0, 0), (130, 360)], "linear")),
                           stroke(SABER, 34)])],
            p=(250, 250), r=anim([(0, 0), (130, 360)], "linear"))
    d.layer("Track", [group([dict(ring), stroke(WHITE, 34, 14)])], p=(250, 250))
    dots = []
    for n in range(3):
        dots.append(group([ellipse((22, 22), (-36 + 36 * n, 0)), fill(CORNSILK)],
                          o=anim([(n * 20, 30), (n * 20 + 30, 100), (n * 20 + 60, 30), (130, 30)])))
    d.layer("Dots", dots, p=(250, 250))
    d.write()


def error():
    """Alarmed exclamation mark in a red disc. Plays frames 28 to 66."""
    d = Doc("ErrorLottie", 240, 214, 25, 28, 66)
    cx, cy = 120, 107
    d.layer("Mark", [group([path([(0, -48), (0, 14)]), trim(0, anim([(33, 0), (42, 100)], "out")),
                            stroke(WHITE, 18)]),
                     group([ellipse(anim([(40, [0, 0]), (46, [22, 22])], "out"), (0, 42)), fill(WHITE)])],
            p=(cx, cy), r=anim([(46, 0), (49, -12), (52, 12), (55, -9), (58, 9), (61, -4), (64, 0)]))
    d.layer("Disc", [group([ellipse((150, 150)), fill(rgb("#E53935"))])],
            p=(cx, cy), s=anim([(28, [0, 0, 100]), (36, [112, 112, 100]), (41, [100, 100, 100])], "out"))
    d.layer("Alarm", [group([ellipse((150, 150)), stroke(rgb("#EF9A9A"), 6)])],
            p=(cx, cy), s=anim([(36, [100, 100, 100]), (60, [140, 140, 100])], "out"),
            o=anim([(36, 0), (40, 90), (60, 0)]))
    d.write()


def info():
    """Information sign popping up."""
    d = Doc("InfoLottie", 180, 180, 60, 0, 30)
    d.layer("Letter", [group([rect((16, 50), (0, 16), 8), fill(WHITE)]),
                       group([ellipse((18, 18), anim([(6, [0, -60]), (20, [0, -26])], "out")), fill(WHITE)])],
            p=(90, 90), o=anim([(6, 0), (14, 100)]))
    d.layer("Disc", [group([ellipse((130, 130)), fill(rgb("#1E88E5"))]),
                     group([ellipse((130, 130)), stroke(rgb("#90CAF9"), 6)])],
            p=(90, 90), s=anim([(0, [0, 0, 100]), (14, [110, 110, 100]), (29, [100, 100, 100])], "out"))
    d.write()


def not_found():
    """A puzzled face with a magnifying glass searching across it."""
    d = Doc("NotFoundLottie", 1000, 1000, 60, 0, 120)
    path_keys = [(0, [0, 0]), (30, [-120, -60]), (60, [0, -110]), (90, [120, -60]), (120, [0, 0])]
    glass = [
        group([ellipse((260, 260)), fill(rgb("#B3E5FC", 1), 30)]),
        group([ellipse((260, 260)), stroke(rgb("#ECEFF1"), 34)]),
        group([path([(95, 95), (230, 230)]), stroke(rgb("#8D6E63"), 52)]),
        group([path([(-70, -40), (-40, -72)]), stroke(WHITE, 16, 70)]),
    ]
    d.layer("Glass", glass, p=anim([(t, [560 + v[0], 560 + v[1], 0]) for t, v in path_keys]),
            r=anim([(0, 0), (30, -10), (60, 0), (90, 10), (120, 0)]))
    face = [
        group([ellipse((64, 84), (-120, -60)), fill(rgb("#3E2723"))]),
        group([ellipse((64, 84), (120, -60)), fill(rgb("#3E2723"))]),
        group([path([(-190, -160), (-70, -185)]), stroke(rgb("#3E2723"), 22)]),
        group([path([(70, -200), (190, -170)]), stroke(rgb("#3E2723"), 22)]),
        group([path([(-110, 150), (-40, 130), (40, 150), (110, 130)]), stroke(rgb("#3E2723"), 24)]),
        group([ellipse((620, 620)), fill(rgb("#FFCA28"))]),
        group([ellipse((620, 620)), stroke(rgb("#FFA000"), 18)]),
    ]
    d.layer("Face", face, p=(500, 500), r=anim([(0, 0), (30, -4), (60, 0), (90, 4), (120, 0)]))
    d.write()


def question():
    """A question mark being written, then a nod."""
    d = Doc("QuestionLottie", 100, 100, 60, 0, 132)
    hook = arc(0, -12, 14, 13, 160, -60, 12) + [(6, 4), (0, 10), (0, 16)]
    d.layer("Mark", [group([path(hook), trim(0, anim([(6, 0), (40, 100)], "out")), stroke(WHITE, 7)]),
                     group([ellipse(anim([(38, [0, 0]), (46, [8, 8])], "out"), (0, 28)), fill(WHITE)])],
            p=(50, 50), r=anim([(60, 0), (72, -14), (86, 10), (100, -6), (112, 0), (131, 0)]))
    d.layer("Disc", [group([ellipse((84, 84)), fill(rgb("#7E57C2"))]),
                     group([ellipse((84, 84)), stroke(rgb("#D1C4E9"), 3)])],
            p=(50, 50), s=anim([(0, [0, 0, 100]), (10, [108, 108, 100]), (18, [100, 100, 100]),
                                 (60, [100, 100, 100]), (72, [104, 104, 100]), (86, [100, 100, 100])]))
    d.write()


def warning():
    """A yellow pending sign: a warning triangle that drops in and rocks.
    Plays frames 79 to 130."""
    d = Doc("WarningLottie", 130, 130, 60, 79, 130)
    tri = [(0, -42), (46, 38), (-46, 38)]
    d.layer("Mark", [group([path([(0, -18), (0, 12)]), stroke(rgb("#212121"), 9)]),
                     group([ellipse((10, 10), (0, 28)), fill(rgb("#212121"))])],
            p=(65, 70), r=anim([(94, 0), (100, -10), (106, 8), (112, -5), (118, 0)]),
            o=anim([(84, 0), (90, 100)]))
    d.layer("Sign", [group([path(tri, True), fill(rgb("#FDD835")), stroke(rgb("#FDD835"), 14)]),
                     group([path(tri, True), stroke(rgb("#F9A825"), 3)])],
            p=anim([(79, [65, 20, 0]), (90, [65, 70, 0])], "out"),
            r=anim([(94, 0), (100, -10), (106, 8), (112, -5), (118, 0)]),
            s=anim([(79, [60, 60, 100]), (90, [100, 100, 100])], "out"),
            o=anim([(79, 0), (84, 100)]))
    d.write()


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for make in (obi, busy, error, info, not_found, question, warning):
        make()
    print("written to", os.path.normpath(OUT))
