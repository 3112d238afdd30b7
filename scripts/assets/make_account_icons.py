#!/usr/bin/env python3
"""Draws the account page's line icons as SVG and renders them to 48 x 48 PNGs under assets/icon/account/.

Each icon is drawn on a 24 x 24 grid in the kit's line style (round caps, stroke 2), once in its colour and once
in the disabled colour ("<name>-disabled.png"). Needs rsvg-convert (apt-get install librsvg2-bin) to run; the build
uses the committed PNG files. Run from anywhere: python3 scripts/assets/make_account_icons.py
"""
import os
import subprocess
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "assets", "icon", "account")
SIZE = 48

LINE = "#49454F"
ERROR = "#B3261E"
DISABLED = "#C4C0C6"

STROKE = 'fill="none" stroke="{c}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'

ICONS = {
    # An open eye, and the same struck through.
    "visibility": (LINE, '<path d="M2 12 C5 6 9 4.5 12 4.5 C15 4.5 19 6 22 12 C19 18 15 19.5 12 19.5 '
                         'C9 19.5 5 18 2 12 Z" {s}/><circle cx="12" cy="12" r="3.2" {s}/>'),
    "visibility-off": (LINE, '<path d="M2 12 C5 6 9 4.5 12 4.5 C15 4.5 19 6 22 12 C19 18 15 19.5 12 19.5 '
                             'C9 19.5 5 18 2 12 Z" {s}/><circle cx="12" cy="12" r="3.2" {s}/>'
                             '<path d="M4 3 L20 21" {s}/>'),
    # A person in a circle.
    "account": (LINE, '<circle cx="12" cy="12" r="10" {s}/><circle cx="12" cy="9.5" r="3.5" {s}/>'
                      '<path d="M5.5 19 C7 15.5 9.5 14.5 12 14.5 C14.5 14.5 17 15.5 18.5 19" {s}/>'),
    # Two arrows chasing each other round.
    "sync": (LINE, '<path d="M19.5 9 A8 8 0 0 0 5 8.5" {s}/><path d="M19.5 4 L19.5 9 L14.5 9" {s}/>'
                   '<path d="M4.5 15 A8 8 0 0 0 19 15.5" {s}/><path d="M4.5 20 L4.5 15 L9.5 15" {s}/>'),
    # A door frame with an arrow leaving it.
    "logout": (LINE, '<path d="M10 4 L5 4 L5 20 L10 20" {s}/><path d="M10 12 L21 12" {s}/>'
                     '<path d="M17 8 L21 12 L17 16" {s}/>'),
    # One arrow nearly round.
    "refresh": (LINE, '<path d="M19.5 12 A7.5 7.5 0 1 1 17 6.4" {s}/><path d="M18 2.5 L18 7 L13.5 7" {s}/>'),
    # A bin with a cross on it.
    "delete-forever": (ERROR, '<path d="M4 6 L20 6" {s}/><path d="M9 6 L9 3.5 L15 3.5 L15 6" {s}/>'
                              '<path d="M6 6 L7 21 L17 21 L18 6" {s}/><path d="M9.5 11 L14.5 16 M14.5 11 L9.5 16" {s}/>'),
    # A phone, a laptop, and a tablet with a phone beside it.
    "device-phone": (LINE, '<rect x="6.5" y="2" width="11" height="20" rx="2" {s}/><path d="M11 18.5 L13 18.5" {s}/>'),
    "device-computer": (LINE, '<rect x="4" y="4.5" width="16" height="11" rx="1.5" {s}/><path d="M2 19.5 L22 19.5" {s}/>'),
    "device-other": (LINE, '<rect x="2.5" y="4" width="13" height="16" rx="1.5" {s}/>'
                           '<rect x="17" y="9" width="5" height="11" rx="1" {s}/>'),
}


def svg(body, colour):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 24 24">'
            + body.replace("{s}", STROKE.format(c=colour)) + "</svg>\n")


def render(name, text):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(text)
        source = f.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(SIZE), "-h", str(SIZE), "-o",
                        os.path.join(OUT, name + ".png"), source], check=True)
    finally:
        os.unlink(source)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (colour, body) in ICONS.items():
        render(name, svg(body, colour))
        render(name + "-disabled", svg(body, DISABLED))


if __name__ == "__main__":
    main()
