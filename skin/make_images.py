#!/usr/bin/python3
"""Draws the skin's icons that the layouts and the window code name (run by hand
from this folder when they change; the PNG files are kept in the tree).

Colours follow the rest of the skin: the dark title bars (#2B2F3A), the
accent blue of the check window (#52C6F9), grey texts (#999999)."""
import math
import os

import cairo

DARK = (0x2B / 255, 0x2F / 255, 0x3A / 255)
BLUE = (0x52 / 255, 0xC6 / 255, 0xF9 / 255)
GREEN = (0x3C / 255, 0xC4 / 255, 0x6E / 255)
ORANGE = (0xF5 / 255, 0xA6 / 255, 0x23 / 255)
RED = (0xF0 / 255, 0x4E / 255, 0x4E / 255)
GREY = (0x99 / 255, 0x99 / 255, 0x99 / 255)
LIGHT = (0xDD / 255, 0xDD / 255, 0xDD / 255)
WHITE = (1, 1, 1)

# Image suffix and scale of the five DPI bands.
SCALES = (("", 1.0), ("@15x", 1.5), ("@2x", 2.0), ("@25x", 2.5), ("@3x", 3.0))


def save(name, width, height, draw, scale=1.0):
    """Draws on a transparent surface of width x height (scaled) in a
    coordinate system of width x height units."""
    w, h = round(width * scale), round(height * scale)
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    cr = cairo.Context(surface)
    cr.scale(w / width, h / height)
    draw(cr)
    os.makedirs(os.path.dirname(name), exist_ok=True)
    surface.write_to_png(name)


def stroke(cr, rgb, width, alpha=1.0):
    cr.set_source_rgba(*rgb, alpha)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.stroke()


def fill(cr, rgb, alpha=1.0):
    cr.set_source_rgba(*rgb, alpha)
    cr.fill()


def disc(cr, cx, cy, r, rgb, alpha=1.0):
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    fill(cr, rgb, alpha)


def rounded_rect(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


# Title-bar buttons (24 units): grey glyphs, seen on the dark title bars and on the white ones.
def close_glyph(cr):
    cr.move_to(7, 7)
    cr.line_to(17, 17)
    cr.move_to(17, 7)
    cr.line_to(7, 17)
    stroke(cr, GREY, 2)


def min_glyph(cr):
    cr.move_to(7, 12)
    cr.line_to(17, 12)
    stroke(cr, GREY, 2)


# Check results (24 units): a coloured disc with a white mark.
def result(rgb, mark):
    def draw(cr):
        disc(cr, 12, 12, 11, rgb)
        mark(cr)

    return draw


def tick(cr):
    cr.move_to(6.5, 12.5)
    cr.line_to(10.5, 16.5)
    cr.line_to(17.5, 8.5)
    stroke(cr, WHITE, 2.2)


def bang(cr):
    cr.move_to(12, 6)
    cr.line_to(12, 13.5)
    stroke(cr, WHITE, 2.4)
    disc(cr, 12, 17.5, 1.5, WHITE)


def cross(cr):
    cr.move_to(8, 8)
    cr.line_to(16, 16)
    cr.move_to(16, 8)
    cr.line_to(8, 16)
    stroke(cr, WHITE, 2.2)


# Waiting rows: three grey dots, the lit one moving with the frame.
def waiting(frame):
    def draw(cr):
        cr.arc(12, 12, 10.5, 0, 2 * math.pi)
        stroke(cr, LIGHT, 1.5)
        for i in range(3):
            disc(cr, 7 + 5 * i, 12, 1.6, BLUE if i == frame else GREY)

    return draw


# The row being checked: a blue arc on a light ring.
def loading(cr):
    cr.arc(12, 12, 9, 0, 2 * math.pi)
    stroke(cr, LIGHT, 2.5)
    cr.arc(12, 12, 9, -math.pi / 2, math.pi / 2 + math.pi / 3)
    stroke(cr, BLUE, 2.5)


# Upload row buttons (20 units), grey on the white list.
def pause_glyph(cr):
    cr.arc(10, 10, 9, 0, 2 * math.pi)
    stroke(cr, GREY, 1.4)
    for x in (7.8, 12.2):
        cr.move_to(x, 6.5)
        cr.line_to(x, 13.5)
    stroke(cr, GREY, 1.8)


def resume_glyph(cr):
    cr.arc(10, 10, 9, 0, 2 * math.pi)
    stroke(cr, GREY, 1.4)
    cr.move_to(8, 6)
    cr.line_to(14.5, 10)
    cr.line_to(8, 14)
    cr.close_path()
    fill(cr, GREY)


def cancel_glyph(cr):
    cr.arc(10, 10, 9, 0, 2 * math.pi)
    stroke(cr, GREY, 1.4)
    cr.move_to(7, 7)
    cr.line_to(13, 13)
    cr.move_to(13, 7)
    cr.line_to(7, 13)
    stroke(cr, GREY, 1.6)


# A lesson's three stages (12 units): an open ring while pending, a blue tick once done.
def stage_wait(cr):
    cr.arc(6, 6, 5, 0, 2 * math.pi)
    stroke(cr, GREY, 1.2)


def stage_done(cr):
    disc(cr, 6, 6, 5.5, BLUE)
    cr.move_to(3.3, 6.2)
    cr.line_to(5.2, 8.1)
    cr.line_to(8.8, 4.2)
    stroke(cr, WHITE, 1.3)


# The upload progress bar (a rounded strip: the track, then the filled part).
def track(cr):
    rounded_rect(cr, 0, 0, 24, 6, 3)
    fill(cr, LIGHT)


def bar(cr):
    rounded_rect(cr, 0, 0, 24, 6, 3)
    fill(cr, BLUE)


# The empty upload list (96 units): a cloud with an arrow.
def empty(cr):
    cr.arc(34, 52, 16, math.pi / 2, 3 * math.pi / 2)
    cr.arc(50, 36, 20, math.pi, 2 * math.pi)
    cr.arc(66, 52, 16, 3 * math.pi / 2, math.pi / 2)
    cr.close_path()
    fill(cr, LIGHT)
    cr.move_to(50, 72)
    cr.line_to(50, 42)
    cr.move_to(40, 52)
    cr.line_to(50, 42)
    cr.line_to(60, 52)
    stroke(cr, WHITE, 5)


# Alternate rows of the upload list: a faint grey band.
def row_band(cr):
    cr.rectangle(0, 0, 4, 4)
    fill(cr, (0.96, 0.96, 0.97))


# The toolbar's upload ring around the ball (50 x 60 units, the ball's own size).
def upload_ring(cr):
    cr.arc(25, 25, 22, 0, 2 * math.pi)
    cr.set_dash([5, 3])
    stroke(cr, BLUE, 2.5)


# The countdown (213 units): a dark disc with the number, and the ring left when it ends.
def countdown(number):
    def draw(cr):
        disc(cr, 106.5, 106.5, 100, DARK, 0.85)
        cr.arc(106.5, 106.5, 100, 0, 2 * math.pi)
        stroke(cr, BLUE, 6)
        cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        cr.set_font_size(110)
        text = str(number)
        ext = cr.text_extents(text)
        cr.move_to(106.5 - ext.width / 2 - ext.x_bearing, 106.5 - ext.height / 2 - ext.y_bearing)
        cr.set_source_rgb(*WHITE)
        cr.show_text(text)

    return draw


def ring(cr):
    cr.arc(106.5, 106.5, 96, 0, 2 * math.pi)
    stroke(cr, BLUE, 10, 0.9)


# The microphone level beside the captions (40 units): bars rising with the level.
def volume(level, rgb):
    def draw(cr):
        rounded_rect(cr, 2, 2, 36, 36, 8)
        fill(cr, DARK, 0.85)
        lit = math.ceil(level * 5 / 30)
        for i in range(5):
            height = 6 + 4 * i
            rounded_rect(cr, 7 + 5.5 * i, 31 - height, 3.5, height, 1.5)
            fill(cr, rgb if i < lit else GREY, 1.0 if i < lit else 0.5)

    return draw


def volume_stopped(cr):
    rounded_rect(cr, 2, 2, 36, 36, 8)
    fill(cr, DARK, 0.85)
    for i in range(5):
        height = 6 + 4 * i
        rounded_rect(cr, 7 + 5.5 * i, 31 - height, 3.5, height, 1.5)
        fill(cr, GREY, 0.5)
    cr.move_to(9, 9)
    cr.line_to(31, 31)
    stroke(cr, RED, 2.5)


# The update client's window icon (48 units): the skin's blue disc with an upward arrow.
def update_icon(cr):
    rounded_rect(cr, 2, 2, 44, 44, 10)
    fill(cr, DARK)
    disc(cr, 24, 24, 15, BLUE)
    cr.move_to(24, 33)
    cr.line_to(24, 15)
    cr.move_to(17, 22)
    cr.line_to(24, 15)
    cr.line_to(31, 22)
    stroke(cr, WHITE, 3.5)


# The service's icon in the notification area (icon 107; 64 units, drawn down
# to the tray's size): the skin's dark square with a blue disc and a white
# recording dot.
def tray_icon(cr):
    rounded_rect(cr, 2, 2, 60, 60, 12)
    fill(cr, DARK)
    disc(cr, 32, 32, 22, BLUE)
    disc(cr, 32, 32, 9, WHITE)


# The update window's close button (40 units, its title bar's height), grey
# on white, and its hot state on a light square.
def update_close(hot):
    def draw(cr):
        if hot:
            cr.rectangle(0, 0, 40, 40)
            fill(cr, LIGHT)
        cr.translate(8, 8)
        close_glyph(cr)
    return draw


# The update window's "完成" button (120 x 36 units): the check window's blue,
# rounded, darker when hot.
def update_button(rgb):
    def draw(cr):
        rounded_rect(cr, 0, 0, 120, 36, 6)
        fill(cr, rgb)
    return draw


# The dialogs' text buttons (96 x 28 units, stretched past their rounded
# corners): the accent blue for the button that goes on, white in a light
# frame for the one that stays; each a shade darker when hot.
def dialog_button(rgb, frame=None):
    def draw(cr):
        rounded_rect(cr, 0.5, 0.5, 95, 27, 4)
        cr.set_source_rgb(*rgb)
        if frame is None:
            cr.fill()
        else:
            cr.fill_preserve()
            stroke(cr, frame, 1)
    return draw
# Menu item icons (16 units): dark-grey line glyphs beside the items' texts.
MENU = (0x55 / 255, 0x5A / 255, 0x66 / 255)


def corners(cr, inset, arm):
    """Four corner brackets of a square inset from the icon's edge."""
    a, b = inset, 16 - inset
    for x, y, dx, dy in ((a, a, 1, 1), (b, a, -1, 1), (a, b, 1, -1), (b, b, -1, -1)):
        cr.move_to(x, y + dy * arm)
        cr.line_to(x, y)
        cr.line_to(x + dx * arm, y)
    stroke(cr, MENU, 1.4)


def area_icon(cr):
    corners(cr, 2, 4)
    cr.rectangle(5.5, 5.5, 5, 5)
    fill(cr, MENU)


def fullscreen_icon(cr):
    corners(cr, 2, 4.5)
    cr.move_to(5, 5)
    cr.line_to(11, 11)
    cr.move_to(11, 5)
    cr.line_to(5, 11)
    stroke(cr, MENU, 1.2)


def caption_box(cr):
    rounded_rect(cr, 1.5, 3, 13, 10, 2)
    stroke(cr, MENU, 1.3)
    for y, right in ((7, 12), (10, 9.5)):
        cr.move_to(4, y)
        cr.line_to(right, y)
    stroke(cr, MENU, 1.3)


def captions_shown_icon(cr):
    caption_box(cr)


def captions_hidden_icon(cr):
    caption_box(cr)
    cr.move_to(2, 14.5)
    cr.line_to(14, 1.5)
    stroke(cr, RED, 1.4)


def upload_list_icon(cr):
    for y in (4, 8, 12):
        cr.move_to(6, y)
        cr.line_to(14, y)
    stroke(cr, MENU, 1.3)
    for y in (4, 8, 12):
        disc(cr, 3, y, 1.1, MENU)


def upload_start_icon(cr):
    cr.move_to(8, 12)
    cr.line_to(8, 3)
    cr.move_to(4.5, 6.5)
    cr.line_to(8, 3)
    cr.line_to(11.5, 6.5)
    cr.move_to(3, 14)
    cr.line_to(13, 14)
    stroke(cr, MENU, 1.4)


def upload_pause_icon(cr):
    cr.arc(8, 8, 6.5, 0, 2 * math.pi)
    stroke(cr, MENU, 1.3)
    for x in (6.5, 9.5):
        cr.move_to(x, 5.5)
        cr.line_to(x, 10.5)
    stroke(cr, MENU, 1.3)


# Also the naming window's title-bar button: grey, as the other title-bar glyphs.
def settings_icon(cr):
    for i in range(8):
        angle = i * math.pi / 4
        cr.move_to(8 + 4.5 * math.cos(angle), 8 + 4.5 * math.sin(angle))
        cr.line_to(8 + 6.8 * math.cos(angle), 8 + 6.8 * math.sin(angle))
    stroke(cr, GREY, 2)
    cr.arc(8, 8, 4.5, 0, 2 * math.pi)
    stroke(cr, GREY, 1.4)
    cr.arc(8, 8, 1.8, 0, 2 * math.pi)
    stroke(cr, GREY, 1.2)


def check_icon(cr):
    cr.arc(7, 7, 4.5, 0, 2 * math.pi)
    stroke(cr, MENU, 1.4)
    cr.move_to(10.3, 10.3)
    cr.line_to(14, 14)
    stroke(cr, MENU, 1.8)


def feedback_icon(cr):
    rounded_rect(cr, 1.5, 2, 13, 9.5, 2)
    stroke(cr, MENU, 1.3)
    cr.move_to(5, 11.5)
    cr.line_to(4.5, 14.5)
    cr.line_to(8.5, 11.5)
    stroke(cr, MENU, 1.3)
    for x in (5, 8, 11):
        disc(cr, x, 6.8, 0.9, MENU)


def logout_icon(cr):
    cr.arc(8, 8.5, 5.5, -math.pi / 2 + 0.7, 3 * math.pi / 2 - 0.7)
    stroke(cr, MENU, 1.4)
    cr.move_to(8, 1.5)
    cr.line_to(8, 8)
    stroke(cr, MENU, 1.4)


MENU_ICONS = {
    "area": area_icon,
    "fullscreen": fullscreen_icon,
    "zmShow": captions_shown_icon,
    "zmHide": captions_hidden_icon,
    "uploadList": upload_list_icon,
    "startUpload_show": upload_start_icon,
    "uploadPause": upload_pause_icon,
    "set": settings_icon,
    "enCheck": check_icon,
    "feedback": feedback_icon,
    "logout": logout_icon,
}


def menu_icons():
    for suffix, scale in SCALES:
        for name, draw in MENU_ICONS.items():
            save(f"S10/{name}{suffix}.png", 16, 16, draw, scale)


def main():
    menu_icons()
    for suffix, scale in SCALES:
        save(f"S10/close{suffix}.png", 24, 24, close_glyph, scale)
        save(f"S10/min{suffix}.png", 24, 24, min_glyph, scale)
        save(f"S10/suc{suffix}.png", 24, 24, result(GREEN, tick), scale)
        save(f"S10/warning{suffix}.png", 24, 24, result(ORANGE, bang), scale)
        save(f"S10/error{suffix}.png", 24, 24, result(RED, cross), scale)
        save(f"S10/loading{suffix}.png", 24, 24, loading, scale)
        for frame in range(3):
            save(f"S10/wait_{frame}{suffix}.png", 24, 24, waiting(frame), scale)
        save(f"S10/pause{suffix}.png", 20, 20, pause_glyph, scale)
        save(f"S10/resume{suffix}.png", 20, 20, resume_glyph, scale)
        save(f"S10/cancel{suffix}.png", 20, 20, cancel_glyph, scale)
        save(f"S10/stage_wait{suffix}.png", 12, 12, stage_wait, scale)
        save(f"S10/stage_done{suffix}.png", 12, 12, stage_done, scale)
        save(f"S10/progress_bk{suffix}.png", 24, 6, track, scale)
        save(f"S10/progress_fore{suffix}.png", 24, 6, bar, scale)
        save(f"S10/empty{suffix}.png", 96, 96, empty, scale)
        save(f"S20/upload_ring{suffix}.png", 50, 60, upload_ring, scale)
        save(f"S10/button_go{suffix}.png", 96, 28, dialog_button(BLUE), scale)
        save(f"S10/button_go_h{suffix}.png", 96, 28, dialog_button((0x3A / 255, 0xA8 / 255, 0xE0 / 255)), scale)
        save(f"S10/button_stay{suffix}.png", 96, 28, dialog_button(WHITE, LIGHT), scale)
        save(f"S10/button_stay_h{suffix}.png", 96, 28, dialog_button((0xF2 / 255, 0xF2 / 255, 0xF2 / 255), LIGHT), scale)
    save("S10/bk.png", 4, 4, row_band)
    for step in range(3):
        save(f"image/t_{step}.png", 213, 213, countdown(3 - step))
    save("image/ring.png", 213, 213, ring)
    for level in range(1, 31):
        save(f"image/volumn/{level}.png", 40, 40, volume(level, WHITE))
        save(f"image/volumn/active_{level}.png", 40, 40, volume(level, BLUE))
    save("image/volumn/stop.png", 40, 40, volume_stopped)
    # Revlo reads its layouts from a folder of its own.
    save("../update/Themes/icon.png", 48, 48, update_icon)
    save("../update/Themes/icon@2x.png", 48, 48, update_icon, 2.0)
    save("../update/Themes/close.png", 40, 40, update_close(False))
    save("../update/Themes/close_h.png", 40, 40, update_close(True))
    save("../update/Themes/button.png", 120, 36, update_button(BLUE))
    save("../update/Themes/button_h.png", 120, 36, update_button((0x3A / 255, 0xA8 / 255, 0xE0 / 255)))
    save("icons/107.png", 64, 64, tray_icon)


if __name__ == "__main__":
    main()
