"""The keyboard works in the real program's window again as soon as a
message box closes, without a click: Esc closes the window, Tab moves
among the controls. Runs under a window manager (openbox on the test
display): without one, Wine gives no window the keyboard back after a
dialog, whatever the program does.

Keys go to whichever window has the keyboard, as a user's keys do: the
script never clicks into the main window or focuses it after the first
click."""

import shutil
import sys
import time

from desktop import SKIP, Checks, Desktop, parse_args, wait_exit

INSTRUCTIONS_LINK = (300, 248)   # "超级链接框3", client coordinates
INSTRUCTIONS_TITLE = "小白必看说明"




def main():
    args = parse_args()
    if shutil.which("openbox") is None:
        print("skipped: needs openbox (tools/install-deps installs it)")
        return SKIP
    desktop = Desktop(args)
    check = Checks()

    def open_instructions(window):
        """Clicks the instructions link; the message box's window, or None."""
        desktop.click(window, *INSTRUCTIONS_LINK)
        return desktop.find_window(INSTRUCTIONS_TITLE, timeout=10)

    def visible_windows():
        return desktop.run("xdotool", "search", "--onlyvisible", "--name", ".", check=False).stdout.split()

    def new_window(before, timeout=10.0):
        """A visible, named window that was not there before, or None."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            fresh = [w for w in visible_windows() if w not in before and desktop.window_name(w)]
            if fresh:
                return fresh[-1]
            time.sleep(0.1)
        return None

    with desktop.window_manager():
        # 1. Esc right after a message box closes the window.
        program = desktop.start_program()
        window = desktop.find_window()
        if check(window is not None, "the window opens under the window manager"):
            time.sleep(1)
            box = open_instructions(window)
            if check(box is not None, "the instructions message box opens"):
                desktop.type_keys("Return")
                check(desktop.wait_gone(box), "Enter closes the message box")
                time.sleep(0.5)
                desktop.type_keys("Escape")
        code = wait_exit(program, 15)
        check(code == 0, f"Esc after the message box ends the program (exit code {code})")

        # 2. Tab after a message box: from "单选框1", which had the focus
        #    before it, to "编辑框1" and "浏览"; Space there opens the folder
        #    picker, and after the picker Esc still reaches the window.
        program = desktop.start_program()
        window = desktop.find_window()
        if check(window is not None, "the window opens again"):
            time.sleep(1)
            box = open_instructions(window)
            if check(box is not None, "the instructions message box opens again"):
                desktop.type_keys("Return")
                check(desktop.wait_gone(box), "Enter closes the message box")
                time.sleep(0.5)
                before = visible_windows()
                desktop.type_keys("Tab", "Tab", "space")
                picker = new_window(before)
                if check(picker is not None, "Tab, Tab, Space after the message box open the folder picker"):
                    print(f"picker window: {desktop.window_name(picker)}")
                    desktop.type_keys("Escape")
                    check(desktop.wait_gone(picker), "Esc closes the folder picker")
                    time.sleep(0.5)
                    desktop.type_keys("Escape")
        code = wait_exit(program, 15)
        check(code == 0, f"Esc after the folder picker ends the program (exit code {code})")

    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
