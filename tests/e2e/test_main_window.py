"""The real program under Wine: its window opens with the designed layout,
the hint line follows the real pointer, the system menu's own entries
answer the keyboard (Alt+Space), and Esc ends it with exit code 0."""

import sys
import time

from desktop import Checks, Desktop, parse_args, wait_exit

# Under Xvfb without a window manager the X window is the client area of
# the 421 x 346 fixed-frame window.
CLIENT_WIDTH, CLIENT_HEIGHT = 415, 321
BROWSE_CENTRE = (360, 288)
BACKGROUND = (310, 300)          # between the edit box and the Browse button
HINT_LINE = (8, 304, 300, 16)    # "标签1"


def is_red(pixel):
    r, g, b = pixel
    return r > 170 and g < 80 and b < 80


def is_dark(pixel):
    return sum(pixel) < 200


def main():
    desktop = Desktop(parse_args())
    check = Checks()

    started = time.monotonic()
    program = desktop.start_program()
    window = desktop.find_window()
    if window is None:
        program.kill()
        print("FAIL: the main window did not appear")
        return 1
    print(f"window visible {time.monotonic() - started:.2f} s after launch")
    time.sleep(0.5)

    geometry = desktop.geometry(window)
    check((geometry["WIDTH"], geometry["HEIGHT"]) == (CLIENT_WIDTH, CLIENT_HEIGHT),
          f"client area {geometry['WIDTH']}x{geometry['HEIGHT']}")
    shot = desktop.screenshot(window, "main-window")
    print("screenshot:", shot)
    start_hint = desktop.pixels(shot, *HINT_LINE)
    # At start the line holds its black caption until the game folder search
    # (about 2 s, beside the window) has its answer, which is red when it
    # found nothing and asks the user to browse.
    check(any(is_dark(p) or is_red(p) for p in start_hint),
          "the hint line shows its start caption or the folder search's answer")

    desktop.mouse_to(window, *BROWSE_CENTRE)
    time.sleep(0.4)
    hint = desktop.pixels(desktop.screenshot(window, "hint-shown"), *HINT_LINE)
    check(sum(is_red(p) for p in hint) > 30, "the red hint does not show over the Browse button")

    desktop.mouse_to(window, *BACKGROUND)
    time.sleep(0.4)
    cleared = desktop.pixels(desktop.screenshot(window, "hint-cleared"), *HINT_LINE)
    check(not any(is_red(p) or is_dark(p) for p in cleared), "the hint line is not emptied")

    # The system menu through the keyboard: Alt+Space, then an entry's
    # letter. The box still holds its start text, which is no folder: a
    # message says so. Without a window manager Wine hands the keyboard back
    # after a message box only on a click (tests/e2e/test_keys_after_dialogs.py
    # runs under one).
    for keys, title in ((["o"], "打开游戏目录"), (["q"], "关于 Quorvel")):
        desktop.click(window, *BACKGROUND)
        desktop.key(window, "alt+space")
        time.sleep(0.5)
        desktop.type_keys(*keys)
        box = desktop.find_window(title, timeout=10)
        check(box is not None, f"Alt+Space, {'+'.join(keys)}: the message \"{title}\" opens")
        if box:
            if title == "关于 Quorvel":
                desktop.screenshot(box, "about")
            desktop.key(box, "Return")
            check(desktop.wait_gone(box), f"the message \"{title}\" closes")
    check(desktop.find_window("Quorvel", timeout=2) == window, "the window stays open")

    desktop.click(window, *BACKGROUND)
    desktop.key(window, "Escape")
    code = wait_exit(program, 15)
    check(code == 0, f"Esc: exit code {code}")

    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
