#!/usr/bin/env python3
"""Draws the app's icons as SVG and renders them to 64 x 64 PNGs under assets/icon/ with rsvg-convert.

Each icon is a flat, single-colour silhouette whose details are cut out (transparent), so that the cards can tint
it with another colour and keep its shape. Needs rsvg-convert (apt-get install librsvg2-bin) to run; the build uses
the committed PNG files. Run from anywhere: python3 scripts/assets/make_icons.py
"""
import math
import os
import subprocess
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "assets", "icon")
SIZE = 64

BLUE = "#1E88E5"
TEAL = "#00897B"
ORANGE = "#FB8C00"
AMBER = "#F9A825"
GREY = "#757575"
# The kit's line icons: its onSurfaceVariant, and the same disabled.
LINE = "#49454F"
LINE_DISABLED = "#A8A3AA"


def svg(body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 64 64">'
            f"<defs>{defs}</defs>{body}</svg>\n")


# Each drawing returns (defs, body) for one colour; cut-outs are masks, where black removes.

def todo(colour, cut=""):
    """A check box with a bold tick leaving it at the top right."""
    tick = "M17 31 L28 42 L55 13"
    defs = (f'<mask id="box"><rect width="64" height="64" fill="white"/>'
            f'<path d="{tick}" stroke="black" stroke-width="15" fill="none" stroke-linecap="round" '
            f'stroke-linejoin="round"/>{cut}</mask>'
            f'<mask id="tick"><rect width="64" height="64" fill="white"/>{cut}</mask>')
    body = (f'<rect x="8" y="12" width="42" height="42" rx="9" fill="none" stroke="{colour}" stroke-width="6" '
            f'mask="url(#box)"/>'
            f'<path d="{tick}" stroke="{colour}" stroke-width="8" fill="none" stroke-linecap="round" '
            f'stroke-linejoin="round" mask="url(#tick)"/>')
    return defs, body


def appointment(colour, cut=""):
    """A calendar page with its two rings and a grid of days."""
    defs = (f'<mask id="page"><rect width="64" height="64" fill="white"/>'
            f'<rect x="12" y="26" width="40" height="26" rx="3" fill="black"/>'
            f'<rect x="15.5" y="2" width="11" height="16" rx="5.5" fill="black"/>'
            f'<rect x="37.5" y="2" width="11" height="16" rx="5.5" fill="black"/>{cut}</mask>'
            f'<mask id="rest"><rect width="64" height="64" fill="white"/>{cut}</mask>')
    days = "".join(f'<rect x="{x}" y="{y}" width="8" height="8" rx="1.5" fill="{colour}"/>'
                   for y in (29, 40) for x in (15, 28, 41))
    body = (f'<rect x="6" y="10" width="52" height="48" rx="7" fill="{colour}" mask="url(#page)"/>'
            f'<g mask="url(#rest)">'
            f'<rect x="18.5" y="5" width="5" height="10" rx="2.5" fill="{colour}"/>'
            f'<rect x="40.5" y="5" width="5" height="10" rx="2.5" fill="{colour}"/>{days}</g>')
    return defs, body


def bucket():
    """A pail with its handle and a band round its middle."""
    defs = ('<mask id="pail"><rect width="64" height="64" fill="white"/>'
            '<rect x="0" y="37" width="64" height="3.5" fill="black"/></mask>')
    body = (f'<path d="M13 25 Q32 -6 51 25" stroke="{ORANGE}" stroke-width="4" fill="none" '
            f'stroke-linecap="round"/>'
            f'<path d="M12 27 H52 L47 58 Q46.5 60 44.5 60 H19.5 Q17.5 60 17 58 Z" fill="{ORANGE}" '
            f'mask="url(#pail)"/>'
            f'<rect x="8" y="21" width="48" height="7" rx="3.5" fill="{ORANGE}"/>')
    return defs, body


def memo():
    """A sticky note with three lines of writing and its bottom-right corner folded over."""
    defs = ('<mask id="note"><rect width="64" height="64" fill="white"/>'
            + "".join(f'<rect x="16" y="{y}" width="32" height="4" rx="2" fill="black"/>' for y in (17, 26))
            + '<rect x="16" y="35" width="14" height="4" rx="2" fill="black"/>'
            + '<path d="M60 38 H38 V60" stroke="black" stroke-width="3" fill="none"/></mask>')
    body = (f'<path d="M12 8 H52 Q56 8 56 12 V37 L37 56 H12 Q8 56 8 52 V12 Q8 8 12 8 Z" fill="{AMBER}" '
            f'mask="url(#note)"/>')
    return defs, body


def default_list():
    """A plain list: three bullets and their lines."""
    rows = "".join(f'<circle cx="13" cy="{y}" r="5" fill="{GREY}"/>'
                   f'<rect x="23" y="{y - 3.5}" width="34" height="7" rx="3.5" fill="{GREY}"/>' for y in (16, 32, 48))
    return "", rows


def alarm_bell():
    """A bell with its knob and clapper."""
    body = (f'<circle cx="32" cy="8" r="4.5" fill="{GREY}"/>'
            f'<path d="M32 11 C22 11 17 19 17 29 V40 L11 47 V50 H53 V47 L47 40 V29 C47 19 42 11 32 11 Z" '
            f'fill="{GREY}"/>'
            f'<path d="M26 53 H38 A6 6 0 0 1 26 53 Z" fill="{GREY}"/>')
    return "", body


def chevron_down(colour):
    """A chevron pointing down, in the kit's line style: the arrow of a drop-down."""
    return "", (f'<path d="M17 24 L32 39 L47 24" stroke="{colour}" stroke-width="5" fill="none" '
                f'stroke-linecap="round" stroke-linejoin="round"/>')


# The mark of a series member: a bold circular arrow in the bottom-right corner; the icon under it is cut away
# round the badge.
BADGE_CUT = '<circle cx="49" cy="49" r="15" fill="black"/>'


def badge(colour):
    cx, cy, r = 49, 49, 8.5
    start, end = math.radians(-80), math.radians(185)   # clockwise on screen, three quarters round

    def at(angle, radius=r):
        return cx + radius * math.cos(angle), cy + radius * math.sin(angle)

    x0, y0 = at(start)
    x1, y1 = at(end)
    # The head points along the arc's direction at its end.
    tx, ty = -math.sin(end), math.cos(end)
    nx, ny = math.cos(end), math.sin(end)
    tip = (x1 + tx * 6, y1 + ty * 6)
    left = (x1 + nx * 6 - tx * 1, y1 + ny * 6 - ty * 1)
    right = (x1 - nx * 6 - tx * 1, y1 - ny * 6 - ty * 1)
    head = " ".join(f"{x:.2f},{y:.2f}" for x, y in (tip, left, right))
    return (f'<path d="M{x0:.2f} {y0:.2f} A{r} {r} 0 1 1 {x1:.2f} {y1:.2f}" fill="none" stroke="{colour}" '
            f'stroke-width="4.5" stroke-linecap="round"/>'
            f'<polygon points="{head}" fill="{colour}" stroke="{colour}" stroke-width="1.5" '
            f'stroke-linejoin="round"/>')


def member(drawing, colour):
    defs, body = drawing(colour, BADGE_CUT)
    return defs, body + badge(colour)


ICONS = {
    "list-icon-todo.png": lambda: todo(BLUE),
    "list-icon-todo-sequence-member.png": lambda: member(todo, BLUE),
    "list-icon-appointment.png": lambda: appointment(TEAL),
    "list-icon-appointment-sequence-member.png": lambda: member(appointment, TEAL),
    "list-icon-bucket.png": bucket,
    "list-icon-memo.png": memo,
    "list-icon-default.png": default_list,
    "alarm-bell.png": alarm_bell,
    "chevron-down.png": lambda: chevron_down(LINE),
    "chevron-down-disabled.png": lambda: chevron_down(LINE_DISABLED),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, draw in ICONS.items():
            defs, body = draw()
            source = os.path.join(tmp, name.replace(".png", ".svg"))
            with open(source, "w", encoding="utf-8") as f:
                f.write(svg(body, defs))
            target = os.path.join(OUT, name)
            subprocess.run(["rsvg-convert", "-w", str(SIZE), "-h", str(SIZE), "-f", "png", "-o", target, source],
                           check=True)
            print(name, os.path.getsize(target), "bytes")


if __name__ == "__main__":
    main()
