"""The real program at 144 DPI (150 %) under Wine: the window is the 96-DPI
window scaled by 1.5, and every caption fits its control. Runs in a copy of
the test prefix whose screen is set to 144 DPI, with a wineserver of its
own, so the other tests keep their 96-DPI prefix."""

import shutil
import subprocess
import sys
import time
from pathlib import Path

from desktop import Checks, Desktop, parse_args, wait_exit

DPI = 144
# The client area at 96 DPI under Wine without a window manager (the X
# window of the 421 x 346 window, see test_main_window.py).
CLIENT_96 = (415, 321)


def scaled(value):
    return (value * DPI + 48) // 96


def main():
    args = parse_args()
    desktop = Desktop(args)
    check = Checks()

    # A prefix of its own: a copy of this test's slot's, at 144 DPI, beside
    # it (a "slot-" name: the Wine tools take it as it is).
    state = desktop.state.parent / f"{desktop.state.name}-dpi144"
    shutil.rmtree(state, ignore_errors=True)
    state.mkdir()
    subprocess.run(["cp", "-a", "--reflink=auto", str(desktop.state / "prefix"), str(state / "prefix")],
                   check=True)
    (state / "display").write_text(desktop.env["DISPLAY"] + "\n")
    (state / "session").write_text("started\n")
    desktop.env["WINEPREFIX"] = str(state / "prefix")
    desktop.env["QUORVEL_WINE_STATE"] = str(state)
    program = None
    try:
        for key in (r"HKCU\Control Panel\Desktop", r"HKCC\Software\Fonts"):
            desktop.run("wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD",
                        "/d", str(DPI), "/f")
        # The copy may hold what an earlier test of the slot left in the
        # registry before its wineserver saved that test's clean-up (a
        # remembered game folder): the program starts here as at a first run.
        desktop.run("wine", "reg", "delete", r"HKCU\Software\Quorvel", "/f", check=False)
        # The DPI is read when the wineserver starts: let this one end.
        desktop.run("wineserver", "-w")

        program = desktop.start_program()
        window = desktop.find_window()
        if not check(window is not None, "the window opens at 144 DPI"):
            return 1
        time.sleep(1)
        g = desktop.geometry(window)
        want = (scaled(CLIENT_96[0]), scaled(CLIENT_96[1]))
        check(abs(g["WIDTH"] - want[0]) <= 2 and abs(g["HEIGHT"] - want[1]) <= 2,
              f"client area {g['WIDTH']}x{g['HEIGHT']}, 1.5 x {CLIENT_96[0]}x{CLIENT_96[1]} "
              f"is {want[0]}x{want[1]}")
        print("screenshot:", desktop.screenshot(window, "main-window-144dpi"))
        desktop.key(window, "Escape")
        code = wait_exit(program, 15)
        program = None
        check(code == 0, f"Esc: exit code {code}")

        # Every control's place and caption, measured inside a window made
        # by the program's own code at this DPI (the Windows tests of the
        # window, which fail at any other DPI).
        tests = Path(args.build_dir) / "tests" / "app_tests.exe"
        env = dict(desktop.env, QUORVEL_EXPECT_DPI=str(DPI))
        result = subprocess.run([str(desktop.tools / "wine-run"), str(tests),
                                 "--gtest_filter=MainWindowDpiTest.*"],
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=300)
        failed = [line for line in result.stdout.splitlines()
                  if "Failure" in line or "FAILED" in line or "actual" in line or "L\"" in line]
        for line in failed[:20]:
            print("   ", line)
        passed = [name for name in ("LayoutIsTheDesignScaledToTheWindowsDpi", "EveryCaptionFitsItsControl",
                                    "FollowsTheNewDpiAndTheSuggestedRectangleOnDpiChanged")
                  if f"[       OK ] MainWindowDpiTest.{name}" in result.stdout]
        check(result.returncode == 0 and len(passed) == 3,
              "at 144 DPI every control is at its 96-DPI place x 1.5 and every caption fits, and "
              f"WM_DPICHANGED lays the window out for 96 DPI and back (passed: {passed})")
    finally:
        if program is not None:
            program.kill()
        desktop.run("wineserver", "-k", check=False)
        desktop.run("wineserver", "-w", check=False)
        shutil.rmtree(state, ignore_errors=True)

    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
