#!/usr/bin/env python3
"""Writes MicGlyphLibrary.cpp: the microphone catalogue with its drawings.

Run from anywhere: python3 kit/appkit/make_mic_glyphs.py > kit/appkit/MicGlyphLibrary.cpp

Every drawing stands the microphone upright in a 36 x 96 box: the head end (its front) at y 93,
the cable leaving at y 3, the axis at x 36 / 2. A side-address microphone's face looks toward +x
in its side view. The scale (millimetres per unit) is chosen so that the longest dimension fills
the box, and the bodies are drawn from a handful of profiles per family, stretched to each
model's own dimensions.
"""
import math

FRONT = 93.0
TOP = 3.0
AXIS = 18.0
MAX_LEN = FRONT - TOP
MAX_SPAN = 34.0

# id, display name, aliases, kind (0 dynamic, 1 condenser, 2 ribbon), side address, family,
# length, width, depth, capsule offset (mm from the head end)
MICS = [
    ("sm57", "Shure SM57", ["SM57", "SM-57", "Shure SM 57"], 0, 0, "stick", 157, 32, 32, 10),
    ("sm58", "Shure SM58", ["SM58", "SM-58"], 0, 0, "ball", 162, 51, 51, 20),
    ("sm7b", "Shure SM7B", ["SM7B", "SM7", "SM-7B"], 0, 0, "broadcast", 191, 63, 63, 16),
    ("beta52a", "Shure Beta 52A", ["Beta 52A", "Beta52", "Beta 52"], 0, 0, "kick", 160, 95, 95, 24),
    ("ksm313", "Shure KSM313", ["KSM313", "KSM313/NE"], 2, 1, "ribbonside", 215, 57, 38, 52),
    ("md421", "Sennheiser MD421", ["MD421", "MD 421", "MD421-II", "MD 421 II"], 0, 0, "broadcast", 210, 48, 48, 15),
    ("e906", "Sennheiser e906", ["e906", "e 906"], 0, 1, "flat", 135, 55, 34, 24),
    ("e609", "Sennheiser e609", ["e609", "e 609", "e609 Silver"], 0, 1, "flat", 133, 55, 34, 24),
    ("e845", "Sennheiser e845", ["e845", "e 845"], 0, 0, "ball", 192, 48, 48, 18),
    ("c414", "AKG C414", ["C414", "C 414", "C414 XLS", "C414 XLII"], 1, 1, "ldc", 160, 45, 35, 30),
    ("c451b", "AKG C451B", ["C451B", "C451", "C 451 B"], 1, 0, "pencil", 160, 19, 19, 8),
    ("d112", "AKG D112", ["D112", "D 112", "D112 MKII"], 0, 0, "kick", 150, 65, 65, 22),
    ("u47fet", "Neumann U47 FET", ["U47 FET", "U47fet", "U 47 fet"], 1, 1, "ldc", 220, 63, 63, 38),
    ("u87", "Neumann U87 Ai", ["U87", "U 87", "U87Ai", "U 87 Ai", "Neumann U87"], 1, 1, "ldc", 200, 56, 56, 32),
    ("tlm103", "Neumann TLM103", ["TLM103", "TLM 103", "Neumann TLM 103"], 1, 1, "ldc", 132, 60, 60, 30),
    ("km184", "Neumann KM184", ["KM184", "KM 184", "Neumann KM 184"], 1, 0, "pencil", 107, 22, 22, 8),
    ("m160", "Beyerdynamic M160", ["M160", "M 160"], 2, 0, "ribbonend", 160, 38, 38, 14),
    ("m201", "Beyerdynamic M201 TG", ["M201", "M 201", "M201TG", "M 201 TG"], 0, 0, "pencil", 154, 23, 23, 9),
    ("r121", "Royer R-121", ["R-121", "R121", "Royer R121"], 2, 1, "ribbonside", 158, 25, 25, 38),
    ("i5", "Audix i5", ["i5", "Audix i-5"], 0, 0, "stick", 140, 36, 36, 10),
    ("d6", "Audix D6", ["D6", "Audix D-6"], 0, 0, "kick", 107, 75, 75, 20),
    ("re20", "Electro-Voice RE20", ["RE20", "RE-20", "EV RE20"], 0, 0, "broadcast", 216, 54, 54, 20),
    ("re27nd", "Electro-Voice RE27N/D", ["RE27", "RE27N/D", "RE-27", "EV RE27"], 0, 0, "broadcast", 216, 54, 54, 20),
    ("pr40", "Heil PR40", ["PR40", "PR 40", "PR-40"], 0, 0, "broadcast", 167, 54, 54, 16),
    ("u47", "Telefunken U47", ["U47", "U 47", "Neumann U47", "Neumann U 47", "Telefunken U 47"], 1, 1, "ldc", 230, 63, 63, 40),
    ("e22s", "Josephson E22s", ["E22s", "E22", "E 22 S", "Josephson E22"], 1, 1, "ldc", 140, 34, 34, 22),
    ("md1b", "Groove Tubes MD1b FET", ["MD1b", "MD1b FET", "MD1"], 1, 1, "ldc", 210, 55, 55, 30),
    ("r10", "Royer R-10", ["R-10", "R10", "Royer R10"], 2, 1, "ribbonside", 172, 40, 40, 40),
    ("pr30", "Heil PR30", ["PR30", "PR 30", "PR-30"], 0, 0, "broadcast", 152, 54, 54, 14),
    ("md441", "Sennheiser MD441", ["MD441", "MD 441", "MD441-U"], 0, 0, "broadcast", 215, 32, 32, 14),
    ("m88", "Beyerdynamic M88 TG", ["M88", "M 88", "M88TG", "M 88 TG"], 0, 0, "ball", 174, 50, 50, 18),
    ("coles4038", "Coles 4038", ["4038", "Coles4038", "BBC 4038"], 2, 1, "boxribbon", 190, 95, 50, 50),
    ("u67", "Neumann U67", ["U67", "U 67", "Neumann U 67"], 1, 1, "ldc", 220, 60, 60, 38),
    ("d12", "AKG D12", ["D12", "D 12", "D12 VR"], 0, 0, "kick", 150, 80, 80, 24),
    ("e602", "Sennheiser e602-II", ["e602", "e602 II", "e 602"], 0, 0, "kick", 153, 60, 60, 22),
    ("beta57a", "Shure Beta 57A", ["Beta 57A", "Beta57", "Beta 57"], 0, 0, "stick", 160, 45, 45, 12),
    ("sm81", "Shure SM81", ["SM81", "SM-81"], 1, 0, "pencil", 212, 23, 23, 10),
    ("ksm32", "Shure KSM32", ["KSM32", "KSM 32"], 1, 1, "ldc", 187, 55, 55, 30),
    ("md409", "Sennheiser MD 409", ["MD409", "MD 409 U3"], 0, 1, "flat", 140, 65, 30, 26),
    ("e935", "Sennheiser e935", ["e935", "e 935"], 0, 0, "ball", 187, 48, 48, 18),
    ("mkh416", "Sennheiser MKH 416", ["MKH416", "MKH 416 P48"], 1, 0, "pencil", 250, 19, 19, 14),
    ("km84", "Neumann KM 84", ["KM84", "KM 84 i"], 1, 0, "pencil", 115, 21, 21, 8),
    ("tlm102", "Neumann TLM 102", ["TLM102", "TLM 102"], 1, 1, "ldc", 116, 52, 52, 28),
    ("c214", "AKG C214", ["C214", "C 214"], 1, 1, "ldc", 160, 55, 38, 30),
    ("c1000s", "AKG C1000 S", ["C1000", "C1000S", "C 1000 S"], 1, 0, "pencil", 220, 32, 32, 12),
    ("d2", "Audix D2", ["D2", "Audix D-2"], 0, 0, "kick", 95, 50, 50, 16),
    ("d4", "Audix D4", ["D4", "Audix D-4"], 0, 0, "kick", 110, 45, 45, 16),
    ("re320", "Electro-Voice RE320", ["RE320", "RE-320", "EV RE320"], 0, 0, "broadcast", 216, 54, 54, 20),
    ("r122", "Royer R-122", ["R-122", "R122", "Royer R122"], 2, 1, "ribbonside", 158, 25, 25, 38),
    ("nt1", "Rode NT1", ["NT1", "NT-1", "NT1 5th Generation"], 1, 1, "ldc", 189, 62, 62, 32),
    ("nt5", "Rode NT5", ["NT5", "NT-5"], 1, 0, "pencil", 155, 19, 19, 8),
    ("r84", "AEA R84", ["R84", "R-84", "AEA R 84"], 2, 1, "boxribbon", 260, 90, 45, 64),
    ("r92", "AEA R92", ["R92", "R-92"], 2, 1, "boxribbon", 240, 75, 45, 58),
    ("fathead", "Cascade Fathead", ["Fathead", "Fat Head", "Fathead II"], 2, 1, "ribbonside", 190, 56, 56, 42),
    ("m80", "Telefunken M80", ["M80", "M 80"], 0, 0, "ball", 170, 52, 52, 18),
    ("sm7db", "Shure SM7dB", ["SM7dB", "SM7 dB"], 0, 0, "broadcast", 191, 63, 63, 16),
    ("d5", "AKG D5", ["D5", "D 5"], 0, 0, "ball", 170, 50, 50, 18),
]

FALLBACKS = [
    ("generic-dynamic", "Dynamic microphone", [], 0, 0, "stick", 160, 34, 34, 10),
    ("generic-condenser", "Condenser microphone", [], 1, 1, "ldc", 200, 56, 56, 32),
    ("generic-ribbon", "Ribbon microphone", [], 2, 1, "ribbonside", 180, 40, 40, 40),
]

# Head length (fraction of the length) and the outline profile of each family: pairs of
# (fraction of the length from the head end, fraction of the half span). The front is rounded by
# the family's front rounding (fraction of the half span).
FAMILIES = {
    "stick": dict(head=0.25, round=0.45, bands=[0.25, 0.31], profile=[(0, 1.0), (0.25, 1.0), (0.31, 0.78), (0.42, 0.72), (0.93, 0.8), (1.0, 0.8)]),
    "ball": dict(head=0.3, round=1.0, bands=[0.3], profile=[(0, 1.0), (0.3, 1.0), (0.36, 0.72), (0.5, 0.68), (0.94, 0.58), (1.0, 0.58)]),
    "broadcast": dict(head=0.42, round=0.3, bands=[0.42, 0.46, 0.9], profile=[(0, 1.0), (0.42, 1.0), (0.46, 0.92), (0.9, 0.92), (0.94, 0.7), (1.0, 0.7)]),
    "kick": dict(head=0.45, round=0.85, bands=[0.45], profile=[(0, 0.92), (0.2, 1.0), (0.45, 0.95), (0.55, 0.72), (0.85, 0.45), (1.0, 0.4)]),
    "pencil": dict(head=0.14, round=0.3, bands=[0.14, 0.18, 0.6], profile=[(0, 1.0), (0.14, 1.0), (0.18, 0.92), (1.0, 0.92)]),
    "ribbonend": dict(head=0.35, round=0.9, bands=[0.35, 0.4], profile=[(0, 1.0), (0.35, 1.0), (0.4, 0.8), (0.95, 0.8), (1.0, 0.7)]),
    "flat": dict(head=0.55, round=0.7, bands=[0.55], profile=[(0, 1.0), (0.55, 1.0), (0.7, 0.8), (0.88, 0.5), (1.0, 0.35)]),
    "ldc": dict(head=0.32, round=1.0, bands=[0.32, 0.37], profile=[(0, 1.0), (0.32, 1.0), (0.37, 0.9), (0.95, 0.82), (1.0, 0.72)]),
    "ribbonside": dict(head=0.42, round=0.8, bands=[0.42, 0.47], profile=[(0, 1.0), (0.42, 1.0), (0.47, 0.86), (0.95, 0.86), (1.0, 0.74)]),
    "boxribbon": dict(head=0.5, round=0.5, bands=[0.5], profile=[(0, 1.0), (0.5, 1.0), (0.56, 0.42), (0.66, 0.36), (1.0, 0.36)]),
}


def num(v, places=2):
    text = f"{v:.{places}f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def half_at(profile, s):
    for (s0, h0), (s1, h1) in zip(profile, profile[1:]):
        if s0 <= s <= s1:
            return h0 if s1 == s0 else h0 + (h1 - h0) * (s - s0) / (s1 - s0)
    return profile[-1][1]


class Drawing:
    """One microphone drawn upright; `span` is the horizontal extent (width or depth) in units."""

    def __init__(self, family, length_units, span_units):
        self.f = FAMILIES[family]
        self.family = family
        self.L = length_units
        self.H = span_units / 2.0
        self.y_tail = FRONT - self.L

    def y(self, fraction):
        return FRONT - fraction * self.L

    def hw(self, fraction):
        return half_at(self.f["profile"], fraction) * self.H

    def outline(self, upto=1.0):
        prof = [(s, h) for s, h in self.f["profile"] if s <= upto]
        if prof[-1][0] < upto:
            prof.append((upto, half_at(self.f["profile"], upto)))
        hw0 = prof[0][1] * self.H
        r = min(self.f["round"] * self.H, self.L * 0.2)
        rising = [(AXIS + h * self.H, self.y(s)) for s, h in prof[1:]]
        d = f"M{num(AXIS - hw0)} {num(FRONT - r)}Q{num(AXIS - hw0)} {num(FRONT)} {num(AXIS)} {num(FRONT)}"
        d += f"Q{num(AXIS + hw0)} {num(FRONT)} {num(AXIS + hw0)} {num(FRONT - r)}"
        for x, y in rising:
            d += f"L{num(x)} {num(y)}"
        for x, y in reversed(rising):
            d += f"L{num(2 * AXIS - x)} {num(y)}"
        return d + "Z"

    def mesh(self, face_side=None):
        """Horizontal grille bars over the head; for a face drawn on one side only, that side."""
        out = []
        head = self.f["head"]
        r = min(self.f["round"] * self.H, self.L * 0.2)
        step = 2.2
        y = FRONT - 1.6
        while y > self.y(head) + 0.8:
            s = (FRONT - y) / self.L
            h = self.hw(s) - 0.9
            if FRONT - y < r:  # inside the rounded front, the bar is shorter
                t = (r - (FRONT - y)) / r
                h *= math.sqrt(max(0.0, 1 - t * t)) if self.f["round"] > 0.6 else (1 - 0.5 * t)
            if h > 0.6:
                x0, x1 = AXIS - h, AXIS + h
                if face_side == "right":
                    x0 = AXIS + h * 0.35
                out.append(f"M{num(x0)} {num(y)}H{num(x1)}")
            y -= step
        return "".join(out)

    def bands(self):
        return "".join(
            f"M{num(AXIS - self.hw(b))} {num(self.y(b))}H{num(AXIS + self.hw(b))}" for b in self.f["bands"])

    def cable(self):
        top = self.y_tail
        parts = f"M{num(AXIS - 2.2)} {num(top)}V{num(top - 2)}H{num(AXIS + 2.2)}V{num(top)}"
        if top - 2 > TOP:
            parts += f"M{num(AXIS)} {num(top - 2)}V{num(TOP)}"
        return parts

    def highlight(self):
        a, b = self.f["head"] + 0.06, 0.92
        pts = [(AXIS + self.hw(s) - 1.6, self.y(s)) for s in (a, (a + b) / 2, b)]
        return "M" + "L".join(f"{num(x)} {num(y)}" for x, y in pts)


def root(mic_id, view, mm_per_unit, side, aim, aim_back):
    attrs = (f'xmlns="http://www.w3.org/2000/svg" viewBox="0 0 36 96" width="36" height="96" fill="none" '
             f'stroke="#000000" stroke-width="1.2" stroke-linecap="round" stroke-linejoin="round" '
             f'data-mic="{mic_id}" data-view="{view}" data-mm-per-unit="{num(mm_per_unit, 4)}" '
             f'data-address="{"side" if side else "end"}" data-aim="{num(aim[0])} {num(aim[1])}"')
    if aim_back is not None:
        attrs += f' data-aim-back="{num(aim_back[0])} {num(aim_back[1])}"'
    return f"<svg {attrs}>"


def markers(capsule, aim, aim_back):
    cx, cy = capsule
    out = f'<circle id="capsule" cx="{num(cx)}" cy="{num(cy)}" r="0.5" stroke="none"/>'
    out += f'<path id="aim" d="M{num(cx)} {num(cy)}l{num(aim[0])} {num(aim[1])}" stroke="none"/>'
    if aim_back is not None:
        out += f'<path id="aim-back" d="M{num(cx)} {num(cy)}l{num(aim_back[0])} {num(aim_back[1])}" stroke="none"/>'
    return out


def body_svg(dr, detail, face_right=False):
    """The outline, the head with its grille, the bands, the cable and the highlight."""
    head = dr.f["head"]
    out = f'<path d="{dr.outline()}" fill="#000000" fill-opacity="0.28"/>'
    out += f'<path d="{dr.outline(head)}" fill="#000000" fill-opacity="0.5"/>'
    if detail:
        out += f'<path d="{dr.mesh("right" if face_right else None)}" stroke-width="0.5" stroke-opacity="0.8"/>'
    out += f'<path d="{dr.bands()}" stroke-width="0.9"/>'
    out += f'<path d="{dr.cable()}" stroke-width="1"/>'
    if detail:
        out += f'<path d="{dr.highlight()}" stroke="#ffffff" stroke-opacity="0.35" stroke-width="0.9"/>'
    return out


def capsule_svg(dr, family, side, cy, view):
    """The element inside the head that says what the microphone is."""
    if family in ("ldc",) and side:
        if view == "face":
            r = min(dr.H * 0.62, dr.L * dr.f["head"] * 0.42)
            return f'<circle cx="{num(AXIS)}" cy="{num(cy)}" r="{num(r)}" stroke-width="0.9" fill="#000000" fill-opacity="0.35"/>'
        half = min(dr.L * dr.f["head"] * 0.36, dr.H * 1.2)
        return f'<path d="M{num(AXIS)} {num(cy - half)}V{num(cy + half)}" stroke-width="1.8" stroke="#ffffff" stroke-opacity="0.55"/>'
    if family in ("ribbonside", "boxribbon", "ribbonend"):
        half = dr.L * dr.f["head"] * 0.34
        if view == "face" or not side:
            w = max(0.8, dr.H * 0.18)
            return (f'<rect x="{num(AXIS - w)}" y="{num(cy - half)}" width="{num(2 * w)}" height="{num(2 * half)}" '
                    f'rx="{num(w * 0.5)}" fill="#ffffff" fill-opacity="0.35" stroke-width="0.6"/>')
        return f'<path d="M{num(AXIS)} {num(cy - half)}V{num(cy + half)}" stroke-width="1.2" stroke="#ffffff" stroke-opacity="0.6"/>'
    if family == "flat" and view == "side":
        # The grille sits on the face that looks toward +x.
        y0, y1 = dr.y(dr.f["head"] * 0.9), FRONT - 2
        x = AXIS + dr.H - 0.6
        return f'<path d="M{num(x)} {num(y0)}V{num(y1)}" stroke-width="2.2" stroke-opacity="0.9"/>'
    return ""


def face_end(mic_id, mm_per_unit, width_mm):
    """An end-address microphone seen from its front: the round grille."""
    r = min(17.0, width_mm / mm_per_unit / 2)
    cx, cy = AXIS, 48.0
    out = f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r)}" fill="#000000" fill-opacity="0.3"/>'
    out += f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r * 0.82)}" fill="#000000" fill-opacity="0.45" stroke-width="0.8"/>'
    bars = []
    step = max(1.2, r / 6)
    inner = r * 0.82 - 0.6
    k = -inner + step / 2
    while k < inner:
        h = math.sqrt(max(0.0, inner * inner - k * k))
        if h > 0.5:
            bars.append(f"M{num(cx - h)} {num(cy + k)}H{num(cx + h)}M{num(cx + k)} {num(cy - h)}V{num(cy + h)}")
        k += step
    out += f'<path d="{"".join(bars)}" stroke-width="0.35" stroke-opacity="0.8"/>'
    out += f'<path d="M{num(cx - r * 0.55)} {num(cy - r * 0.55)}Q{num(cx - r * 0.1)} {num(cy - r * 0.85)} {num(cx + r * 0.35)} {num(cy - r * 0.72)}" stroke="#ffffff" stroke-opacity="0.4" stroke-width="0.9"/>'
    return out, (cx, cy)


def entry(row):
    mic_id, name, aliases, kind, side, family, length, width, depth, offset = row
    side_span = depth if side else width
    m = max(length / MAX_LEN, width / MAX_SPAN, depth / MAX_SPAN)
    units = lambda mm: mm / m
    dr_side = Drawing(family, units(length), units(side_span))
    cy = FRONT - units(offset)
    capsule = (AXIS, cy)
    figure8 = kind == 2 and side
    if side:
        aim = (units(depth) / 2 + 5.5, 0.0)
        aim_back = (-aim[0], 0.0) if figure8 else None
    else:
        aim = (0.0, units(offset) + 5.5)
        aim_back = None
    side_svg = root(mic_id, "side", m, side, aim, aim_back) + body_svg(dr_side, True, face_right=(family == "flat"))
    side_svg += capsule_svg(dr_side, family, side, cy, "side") + markers(capsule, aim, aim_back) + "</svg>"

    face_aim = (0.0, 0.0)
    if side:
        dr_face = Drawing(family, units(length), units(width))
        face_body = body_svg(dr_face, True) + capsule_svg(dr_face, family, side, cy, "face")
        face_capsule = capsule
    else:
        face_body, face_capsule = face_end(mic_id, m, width)
    face_back = (0.0, 0.0) if figure8 else None
    face_svg = root(mic_id, "face", m, side, face_aim, face_back) + face_body
    face_svg += markers(face_capsule, face_aim, face_back) + "</svg>"

    icon_svg = root(mic_id, "icon", m, side, aim, None) + body_svg(dr_side, False)
    icon_svg += capsule_svg(dr_side, family, side, cy, "side") + markers(capsule, aim, None) + "</svg>"

    return dict(id=mic_id, name=name, aliases=aliases, kind=kind, side=side, length=length, width=width,
                depth=depth, offset=offset, m=m, capsule=capsule, aim=aim, aim_back=aim_back or (0.0, 0.0),
                face_capsule=face_capsule, face_back=face_back or (0.0, 0.0), side_svg=side_svg,
                face_svg=face_svg, icon_svg=icon_svg)


def cstr(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def ident(mic_id):
    return mic_id.replace("-", "_")


def emit(e, out):
    def f(v):
        text = num(v, 4)
        return text + ("f" if "." in text else ".0f")
    pt = lambda p: f"{{ {f(p[0])}, {f(p[1])} }}"
    return (f"    Glyph {{ {cstr(e['id'])}, {cstr(e['name'])}, aliases_{ident(e['id'])}, {e['kind']}, {e['side']}, "
            f"{f(e['length'])}, {f(e['width'])}, {f(e['depth'])}, {f(e['offset'])},\n"
            f"            View {{ {cstr(e['id'] + '-side')}, {f(e['m'])}, {pt(e['capsule'])}, 0, {pt(e['aim'])}, "
            f"{pt(e['aim_back'])},\n                   {cstr(e['side_svg'])} }},\n"
            f"            View {{ {cstr(e['id'] + '-face')}, {f(e['m'])}, {pt(e['face_capsule'])}, 1, {{ 0, 0 }}, "
            f"{pt(e['face_back'])},\n                   {cstr(e['face_svg'])} }},\n"
            f"            Icon {{ {f(e['m'])}, {pt(e['capsule'])}, 0, {pt(e['aim'])},\n"
            f"                   {cstr(e['icon_svg'])} }} }}")


def main():
    entries = [entry(r) for r in MICS]
    generic = [entry(r) for r in FALLBACKS]
    assert len(entries) == 57 and entries[0]["id"] == "sm57" and entries[-1]["id"] == "d5"
    print("// Generated by kit/appkit/make_mic_glyphs.py; do not edit.")
    print()
    print('#include "kit/appkit/MicGlyphs.h"')
    print()
    print("namespace korvell::appkit::micglyphs")
    print("{")
    print("namespace")
    print("{")
    print("    using std::string_view_literals::operator\"\"sv;")
    print()
    for e in entries + generic:
        if e["aliases"]:
            items = ", ".join(cstr(a) + "sv" for a in e["aliases"])
            print(f"    constexpr std::string_view aliases_{ident(e['id'])}[] {{ {items} }};")
        else:
            print(f"    constexpr std::span<const std::string_view> aliases_{ident(e['id'])};")
    print("}")
    print()
    print(f"const std::array<Glyph, {len(entries)}> library {{ {{")
    print(",\n".join(emit(e, None) for e in entries))
    print("} };")
    print()
    print(f"const std::array<Glyph, {len(generic)}> fallbacks {{ {{")
    print(",\n".join(emit(e, None) for e in generic))
    print("} };")
    print("}")


if __name__ == "__main__":
    main()
