#!/usr/bin/env python3
"""Writes the item animations (Lottie JSON) under assets/animations/.

Each animation is drawn from plain shape layers on a 300 x 300 canvas at 30 frames per second and plays once in
1 to 1.5 seconds. Run from anywhere: python3 scripts/assets/make_animations.py
"""
import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "assets", "animations")

SIZE = 300
FPS = 30
C = SIZE / 2

# Cubic easing curves (x1, y1, x2, y2).
EASES = {
    "linear": (0.0, 0.0, 1.0, 1.0),
    "out": (0.0, 0.0, 0.2, 1.0),
    "in": (0.4, 0.0, 1.0, 1.0),
    "inout": (0.4, 0.0, 0.2, 1.0),
    "back": (0.34, 1.56, 0.64, 1.0),
}


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return [round(int(h[i:i + 2], 16) / 255, 3) for i in (0, 2, 4)] + [1]


def r2(v):
    if isinstance(v, (list, tuple)):
        return [r2(x) for x in v]
    return round(v, 2) if isinstance(v, float) else v


def static(v):
    return {"a": 0, "k": r2(v)}


def anim(*frames):
    """Keyframes from (frame, value[, easing to the next keyframe][, extra keys]) tuples."""
    keys = []
    for n, frame in enumerate(frames):
        t, value = frame[0], frame[1]
        ease = frame[2] if len(frame) > 2 and frame[2] else "inout"
        extra = frame[3] if len(frame) > 3 else {}
        k = {"t": t, "s": r2(value if isinstance(value, (list, tuple)) else [value])}
        if n < len(frames) - 1:
            x1, y1, x2, y2 = EASES[ease]
            k["o"] = {"x": [x1], "y": [y1]}
            k["i"] = {"x": [x2], "y": [y2]}
        k.update({key: r2(v) for key, v in extra.items()})
        keys.append(k)
    return {"a": 1, "k": keys}


def prop(v):
    """A property that is either animated already or a plain value."""
    return v if isinstance(v, dict) else static(v)


# --- shapes -------------------------------------------------------------------------------------------------------

def rect(w, h, x=0, y=0, radius=0):
    return {"ty": "rc", "d": 1, "s": prop([w, h]), "p": prop([x, y]), "r": prop(radius)}


def ellipse(w, h=None, x=0, y=0):
    """An ellipse of size w x h (h defaults to w) at (x, y); w or x may be animated [w, h] or [x, y] instead."""
    size = w if isinstance(w, dict) else [w, w if h is None else h]
    at = x if isinstance(x, dict) else [x, y]
    return {"ty": "el", "d": 1, "s": prop(size), "p": prop(at)}


def star(points, outer, inner, rotation=0):
    return {"ty": "sr", "sy": 1, "d": 1, "pt": static(points), "p": static([0, 0]), "r": static(rotation),
            "ir": static(inner), "is": static(0), "or": static(outer), "os": static(0)}


def path(vertices, closed=False, tangents_in=None, tangents_out=None):
    zeros = [[0, 0] for _ in vertices]
    return {"ty": "sh", "d": 1, "ks": static({
        "i": r2(tangents_in or zeros), "o": r2(tangents_out or zeros), "v": r2(vertices), "c": closed})}


def fill(colour, opacity=100):
    return {"ty": "fl", "c": static(rgb(colour)), "o": prop(opacity), "r": 1}


def stroke(colour, width, opacity=100):
    return {"ty": "st", "c": static(rgb(colour)), "o": prop(opacity), "w": prop(width), "lc": 2, "lj": 2, "ml": 4}


def trim(end, start=0):
    return {"ty": "tm", "s": prop(start), "e": prop(end), "o": static(0), "m": 1}


def group(*items, p=(0, 0), a=(0, 0), s=(100, 100), r=0, o=100, name="group"):
    transform = {"ty": "tr", "p": prop(list(p) if isinstance(p, tuple) else p),
                 "a": prop(list(a) if isinstance(a, tuple) else a),
                 "s": prop(list(s) if isinstance(s, tuple) else s), "r": prop(r), "o": prop(o),
                 "sk": static(0), "sa": static(0)}
    return {"ty": "gr", "nm": name, "it": list(items) + [transform]}


def layer(name, shapes, op, p=(C, C), a=(0, 0), s=(100, 100), r=0, o=100):
    def three(v, z):
        return v if isinstance(v, dict) else static(list(v) + [z])

    return {"ddd": 0, "ind": 0, "ty": 4, "nm": name, "sr": 1,
            "ks": {"o": prop(o), "r": prop(r), "p": three(p, 0), "a": three(a, 0), "s": three(s, 100)},
            "ao": 0, "shapes": shapes, "ip": 0, "op": op, "st": 0, "bm": 0}


def animation(name, op, layers, fade=6):
    """The file: the layers, faded out together over the last `fade` frames (none when 0).

    The fade sits on one pre-composition that holds every layer, so the picture fades as a whole and the shapes
    that overlap do not show through each other while it fades."""
    for index, item in enumerate(layers, start=1):
        item["ind"] = index
    top, assets = layers, []
    if fade:
        assets = [{"id": "content", "layers": layers}]
        top = [{"ddd": 0, "ind": 1, "ty": 0, "nm": "content", "refId": "content", "sr": 1,
                "ks": {"o": anim((op - fade - 1, 100, "in"), (op - 1, 0)), "r": static(0),
                       "p": static([C, C, 0]), "a": static([C, C, 0]), "s": static([100, 100, 100])},
                "ao": 0, "w": SIZE, "h": SIZE, "ip": 0, "op": op, "st": 0, "bm": 0}]
    return {"v": "5.7.4", "fr": FPS, "ip": 0, "op": op, "w": SIZE, "h": SIZE, "nm": name, "ddd": 0,
            "assets": assets, "layers": top}


def pop_in(start=0, peak=10, settle=14, overshoot=112):
    return anim((start, [0, 0, 100], "out"), (peak, [overshoot, overshoot, 100], "inout"), (settle, [100, 100, 100]))


# --- the animations -----------------------------------------------------------------------------------------------

GREEN = "#43A047"
RED = "#E53935"
BLUE = "#1E88E5"
WHITE = "#FFFFFF"


def tick():
    op = 40
    check = group(
        path([[-48, 2], [-16, 34], [50, -34]]),
        trim(anim((7, 0, "out"), (21, 100))),
        stroke(WHITE, 20), name="check")
    disc = group(ellipse(180), fill(GREEN), name="disc")
    ring = group(ellipse(180), stroke(GREEN, 8, anim((9, 0, "linear"), (10, 70, "out"), (26, 0))),
                 s=anim((10, [100, 100], "out"), (26, [145, 145])), name="ring")
    return animation("tick", op, [
        layer("check", [check], op, s=pop_in()),
        layer("disc", [disc], op, s=pop_in()),
        layer("ring", [ring], op),
    ])


def red_cross():
    op = 40
    stroke_a = group(path([[-42, -42], [42, 42]]), trim(anim((7, 0, "out"), (15, 100))), stroke(WHITE, 20))
    stroke_b = group(path([[42, -42], [-42, 42]]), trim(anim((13, 0, "out"), (21, 100))), stroke(WHITE, 20))
    disc = group(ellipse(180), fill(RED), name="disc")
    shake = anim((21, 0, "inout"), (24, -9), (27, 8), (30, -5), (33, 2), (35, 0))
    return animation("red-cross", op, [
        layer("cross", [stroke_a, stroke_b], op, s=pop_in(), r=shake),
        layer("disc", [disc], op, s=pop_in(), r=shake),
    ])


def explosion():
    op = 34
    layers = []
    # Sparks flying out, in three colours, at alternating distances.
    sparks = []
    colours = ["#FFD54F", "#FF9800", "#F4511E"]
    for n in range(12):
        angle = math.radians(n * 30 + 15)
        reach = 128 if n % 2 == 0 else 104
        end = [reach * math.cos(angle), reach * math.sin(angle)]
        size = 22 if n % 2 == 0 else 16
        sparks.append(group(
            ellipse(size), fill(colours[n % 3]),
            p=anim((2, [0, 0], "out"), (20, end)),
            s=anim((2, [100, 100], "in"), (24, [30, 30])),
            o=anim((14, 100, "in"), (24, 0)), name=f"spark{n}"))
    layers.append(layer("sparks", sparks, op))
    # A cloud of smoke that swells and thins away after the blast: one fill over all puffs, so that their
    # overlaps do not show through.
    puffs = []
    for n in range(7):
        angle = math.radians(n * 360 / 7 + 10)
        start = [18 * math.cos(angle), 18 * math.sin(angle)]
        end = [58 * math.cos(angle), 52 * math.sin(angle) - 12]
        size = 84 if n % 2 == 0 else 70
        puffs.append(ellipse(anim((10, [size / 2, size / 2], "out"), (32, [size * 1.15, size * 1.15])),
                             x=anim((10, start, "out"), (32, end))))
    puffs.append(ellipse(anim((10, [50, 50], "out"), (32, [110, 110])), x=0, y=-8))
    layers.append(layer("front star", [group(star(10, 62, 34, 18), fill("#FFF59D"))], op,
                        s=anim((0, [0, 0, 100], "out"), (6, [120, 120, 100], "in"), (16, [40, 40, 100])),
                        o=anim((8, 100, "in"), (16, 0))))
    layers.append(layer("back star", [group(star(12, 118, 66), fill("#FF9800"))], op,
                        s=anim((0, [0, 0, 100], "out"), (8, [110, 110, 100], "in"), (18, [60, 60, 100])),
                        r=anim((0, 0, "linear"), (18, 20)),
                        o=anim((10, 100, "in"), (18, 0))))
    layers.append(layer("shock ring", [group(ellipse(200), stroke("#FF5722", anim((2, 16, "out"), (20, 2))))], op,
                        s=anim((2, [10, 10, 100], "out"), (20, [130, 130, 100])),
                        o=anim((2, 100, "in"), (20, 0))))
    layers.append(layer("smoke", [group(*puffs, fill("#BDBDBD"))], op, o=anim((9, 0, "out"), (15, 60, "in"), (32, 0))))
    return animation("explosion", op, layers, fade=0)


def wastebin():
    op = 40
    grey, dark = "#78909C", "#546E7A"
    # Body: a tapered bin with three ribs; its origin is the bin's top centre.
    body = group(path([[-58, 0], [58, 0], [48, 128], [-48, 128]], closed=True), fill(grey), name="body")
    ribs = group(*(path([[x, 18], [x * 0.86, 112]]) for x in (-28, 0, 28)), stroke(dark, 7), name="ribs")
    # Lid: origin at its left hinge, so that rotating it swings the right end up.
    lid = group(rect(136, 14, 68, -7, 5), rect(40, 12, 68, -17, 5), fill(dark), name="lid")
    lid_angle = anim((2, 0, "out"), (9, -42, "inout"), (24, -42, "back"), (30, 0))
    # A sheet of paper that drops into the bin while the lid is open.
    paper = group(
        path([[-22, -28], [14, -28], [24, -18], [24, 28], [-22, 28]], closed=True),
        fill(WHITE), stroke("#90A4AE", 3), name="sheet")
    lines = group(*(path([[-14, y], [16, y]]) for y in (-12, 0, 12)), stroke("#B0BEC5", 3), name="lines")
    bounce = anim((26, [100, 100, 100], "out"), (29, [104, 94, 100], "inout"), (33, [100, 100, 100]))
    # The sheet passes in front of the open lid and behind the bin's front.
    return animation("wastebin", op, [
        layer("body", [ribs, body], op, p=(C, 132), s=bounce),
        layer("paper", [lines, paper], op,
              p=anim((6, [C + 64, 16, 0], "in"), (26, [C, 210, 0])),
              o=anim((25, 100, "linear"), (26, 0)),
              r=anim((6, -20, "linear"), (26, 160)),
              s=anim((6, [0, 0, 100], "out"), (12, [100, 100, 100], "in"), (26, [70, 70, 100]))),
        layer("lid", [lid], op, p=(C - 68, 132), r=lid_angle),
    ])


def thumbs_up():
    op = 42
    skin, edge, cuff = "#FFCA28", "#E69A00", BLUE
    # The hand, drawn around its wrist at the origin: palm, four curled fingers on the right, thumb pointing up.
    thumb = group(rect(38, 100, 0, 0, 19), fill(skin), stroke(edge, 5), p=(-16, -58), r=12, name="thumb")
    fingers = [group(rect(62, 28, 0, 0, 14), fill(skin), stroke(edge, 5), p=(38, -4 + 27 * n), name=f"finger{n}")
               for n in range(4)]
    palm = group(rect(86, 110, 0, 0, 22), fill(skin), stroke(edge, 5), p=(-2, 36), name="palm")
    sleeve = group(rect(34, 116, 0, 0, 8), fill(cuff), p=(-58, 36), name="sleeve")
    hand = list(reversed(fingers)) + [palm, thumb, sleeve]
    # Little rays of joy around the thumb.
    rays = []
    for n, angle in enumerate((-150, -115, -65, -30)):
        a = math.radians(angle)
        inner, outer = 86, 118
        rays.append(group(
            path([[inner * math.cos(a), inner * math.sin(a)], [outer * math.cos(a), outer * math.sin(a)]]),
            trim(anim((10 + n, 0, "out"), (18 + n, 100))), stroke("#FFB300", 8), name=f"ray{n}"))
    nod = anim((0, -25, "back"), (12, 0, "inout"), (18, -10, "inout"), (25, 0))
    return animation("thumbs-up", op, [
        layer("hand", [group(*hand)], op, p=(C + 6, C + 22), s=pop_in(0, 10, 15, 115), r=nod),
        layer("rays", rays, op, p=(C - 6, C - 36), o=anim((28, 100, "in"), (36, 0))),
    ])


def moving_truck():
    op = 45
    body, cab, glass, tyre, hub = "#1E88E5", "#FB8C00", "#B3E5FC", "#37474F", "#CFD8DC"

    def wheel(x, name):
        spin = anim((0, 0, "out"), (14, 420, "linear"), (24, 420, "in"), (op - 1, 1100))
        return group(
            group(rect(6, 22, 0, 0, 2), fill(tyre), name="spoke"),
            group(ellipse(14), fill(hub), name="hub"),
            group(ellipse(34), fill(tyre), name="tyre"),
            p=(x, 40), r=spin, name=name)

    # Drawn with the truck's centre at the origin, facing right.
    truck = [
        wheel(-52, "rear wheel"), wheel(52, "front wheel"),
        group(rect(124, 80, -34, -6, 6), fill(body), name="cargo box"),
        group(rect(92, 8, -34, -26, 3), fill("#64B5F6"), name="stripe"),
        group(path([[30, -18], [50, -18], [62, 2], [68, 6], [68, 34], [30, 34]], closed=True), fill(cab),
              name="cab"),
        group(path([[36, -12], [47, -12], [57, 4], [36, 4]], closed=True), fill(glass), name="window"),
        group(rect(166, 8, -12, 37, 3), fill("#455A64"), name="chassis"),
    ]
    # Speed lines that trail the truck while it moves.
    lines = group(*(path([[-150, y], [-108, y]]) for y in (-30, -8, 14)), stroke("#B0BEC5", 6), name="speed lines")
    drive = anim((0, [-120, C + 10, 0], "out"), (14, [C, C + 10, 0], "inout"),
                 (24, [C, C + 10, 0], "in"), (op - 1, [SIZE + 130, C + 10, 0]))
    brake = anim((12, 0, "out"), (16, 3, "inout"), (22, 0))
    road = group(path([[-130, 0], [130, 0]]), stroke("#CFD8DC", 6), name="road")
    return animation("moving-truck", op, [
        layer("speed lines", [lines], op, p=drive, o=anim((0, 100, "in"), (12, 0, "linear"), (26, 0, "out"),
                                                          (32, 100, "linear"), (38, 100, "in"), (op - 1, 0))),
        layer("truck", [group(*truck)], op, p=drive, r=brake),
        layer("road", [road], op, p=(C, C + 70), o=anim((0, 0, "out"), (8, 100, "inout"), (op - 8, 100, "in"),
                                                        (op - 1, 0))),
    ], fade=0)


def moving_arrow():
    op = 40
    start_x, end_x, y = 52, 206, C
    grow = "inout"
    # The shaft grows from the origin to the target, then its tail catches up with the head, which shrinks away.
    shaft = group(path([[start_x, y], [end_x, y]]),
                  trim(anim((2, 0, grow), (22, 100)), start=anim((28, 0, "in"), (37, 100))),
                  stroke(BLUE, 22), name="shaft")
    head = group(path([[0, -34], [40, 0], [0, 34]], closed=True), fill(BLUE), stroke(BLUE, 8),
                 p=anim((2, [start_x - 4, y], grow), (22, [end_x - 4, y], "out"), (26, [end_x + 6, y], "inout"),
                        (30, [end_x - 4, y])),
                 s=anim((0, [0, 0], "out"), (5, [100, 100], "linear"), (31, [100, 100], "in"), (38, [0, 0])),
                 name="head")
    origin = group(ellipse(30), fill("#90CAF9"), name="origin")
    target = group(ellipse(56), stroke("#90CAF9", 6, anim((21, 0, "linear"), (22, 100, "out"), (34, 0))),
                   s=anim((22, [40, 40], "out"), (34, [200, 200])), name="target")
    return animation("moving-arrow", op, [
        layer("arrow", [head, shaft], op, p=(0, 0)),
        layer("origin", [origin], op, p=(start_x, y),
              s=anim((0, [0, 0, 100], "back"), (6, [100, 100, 100], "linear"), (28, [100, 100, 100], "in"),
                     (34, [0, 0, 100]))),
        layer("target", [target], op, p=(end_x + 22, y)),
    ], fade=0)


def moving_file():
    op = 45
    back_colour, front_colour = "#FFA000", "#FFCA28"

    def folder_back():
        return group(path([[-50, -38], [-18, -38], [-10, -28], [50, -28], [50, 34], [-50, 34]], closed=True),
                     fill(back_colour), name="folder back")

    def folder_front():
        return group(path([[-54, -14], [54, -14], [50, 34], [-50, 34]], closed=True), fill(front_colour),
                     name="folder front")

    def document(name):
        return group(
            group(*(path([[-12, yy], [12, yy]]) for yy in (-6, 4, 14)), stroke("#B0BEC5", 3), name="lines"),
            group(path([[8, -26], [8, -16], [18, -16]]), stroke("#90A4AE", 3), name="fold"),
            group(path([[-18, -26], [8, -26], [18, -16], [18, 26], [-18, 26]], closed=True),
                  fill(WHITE), stroke("#90A4AE", 3), name="sheet"),
            name=name)

    left, right, level = (78, 200), (222, 200), 176
    arrival = anim((28, [100, 100, 100], "out"), (31, [108, 92, 100], "inout"), (35, [100, 100, 100]))
    fly = anim((6, [left[0], level, 0], "inout", {"to": [30, -170, 0], "ti": [-30, -170, 0]}),
               (28, [right[0], level + 14, 0]))
    return animation("moving-file", op, [
        layer("right front", [folder_front()], op, p=(right[0], right[1]), s=arrival),
        layer("left front", [folder_front()], op, p=(left[0], left[1])),
        layer("copy", [document("copy")], op, p=fly, r=anim((6, 0, "inout"), (17, -12, "inout"), (28, 0))),
        layer("original", [document("original")], op, p=(left[0], level)),
        layer("right back", [folder_back()], op, p=(right[0], right[1]), s=arrival),
        layer("left back", [folder_back()], op, p=(left[0], left[1])),
    ])


ANIMATIONS = {
    "explosion.json": explosion,
    "tick.json": tick,
    "wastebin.json": wastebin,
    "red-cross.json": red_cross,
    "thumbs-up.json": thumbs_up,
    "moving-truck.json": moving_truck,
    "moving-arrow.json": moving_arrow,
    "moving-file.json": moving_file,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in ANIMATIONS.items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            json.dump(make(), f, separators=(",", ":"))
            f.write("\n")
        print(name, os.path.getsize(os.path.join(OUT, name)), "bytes")


if __name__ == "__main__":
    main()
