"""The game folder through the real program: with no folder remembered, the
program finds the client by itself (here through an uninstall entry of the
registry) and fills the box; Load and Apply then write there, the folder is
remembered, and the system menu's "恢复原版" puts the client's own list
back and removes the package."""

import shutil
import sys
import time
from pathlib import Path

from desktop import Checks, Desktop, parse_args, wait_exit

LOAD_LINK = (150, 247)        # "超级链接框1" 加载UI, client coordinates
APPLY_LINK = (230, 247)       # "超级链接框2" 应用该UI
BACKGROUND = (310, 300)       # the window's own background, between the edit box and Browse
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuorvelE2EClient"
SETTINGS_KEY = r"HKCU\Software\Quorvel"
CLIENT_LIST = b"Aatrox.zip\r\nAhri.zip\r\nPatchData.zip\r\nUI.zip"


def main():
    args = parse_args()
    desktop = Desktop(args)
    check = Checks()

    def answer_message(title, what):
        box = desktop.find_window(title, timeout=15)
        if check(box is not None, f"{what}: the message \"{title}\" opens"):
            desktop.key(box, "Return")
            check(desktop.wait_gone(box), f"{what}: the message closes")

    root = Path(args.build_dir) / "e2e-game-folder"
    shutil.rmtree(root, ignore_errors=True)
    game = root / "Games" / "Client" / "Game"
    game.mkdir(parents=True)
    (game / "ClientZips.txt").write_bytes(CLIENT_LIST)
    windows_path = "Z:" + str(game.resolve()).replace("/", "\\")
    package = game / "_JDDTB2.zip"
    expected_package = (Path(args.build_dir) / "packages" / "_JDDTB2.zip").read_bytes()

    desktop.run("wine", "reg", "delete", SETTINGS_KEY, "/f", check=False)
    desktop.run("wine", "reg", "add", UNINSTALL_KEY, "/v", "InstallLocation", "/t", "REG_SZ",
                "/d", windows_path, "/f")
    program = None
    try:
        program = desktop.start_program()
        window = desktop.find_window()
        if not check(window is not None, "the window opens"):
            return 1
        # The search has a time budget of about 2 s and runs beside the window.
        time.sleep(6)

        desktop.click(window, *LOAD_LINK)
        answer_message("信息", "Load")
        check(package.exists() and package.read_bytes() == expected_package,
              "Load wrote theme 1's package into the folder the program found")

        # Theme 1's Apply shows no message: it writes at once.
        desktop.click(window, *APPLY_LINK)
        deadline = time.monotonic() + 10
        while (game / "ClientZips.txt").read_bytes() == CLIENT_LIST and time.monotonic() < deadline:
            time.sleep(0.2)
        applied = (game / "ClientZips.txt").read_bytes()
        check(applied != CLIENT_LIST and b"_JDDTB2.zip" in applied,
              "Apply wrote theme 1's list there")
        backup = game / "ClientZips.txt.bak"
        check(backup.exists() and backup.read_bytes() == CLIENT_LIST,
              "the client's own list is kept as ClientZips.txt.bak")
        remembered = desktop.run("wine", "reg", "query", SETTINGS_KEY, "/v", "GameFolder",
                                 check=False).stdout
        check(windows_path.lower() in remembered.lower(),
              f"the folder is remembered under {SETTINGS_KEY}")

        desktop.click(window, *BACKGROUND)
        desktop.key(window, "alt+space")
        time.sleep(0.5)
        desktop.type_keys("u")
        answer_message("恢复原版", "Alt+Space, U: Restore")
        check((game / "ClientZips.txt").read_bytes() == CLIENT_LIST,
              "Restore put the client's own list back")
        check(not package.exists(), "Restore removed the package this program wrote")

        desktop.click(window, *BACKGROUND)
        desktop.key(window, "Escape")
        code = wait_exit(program, 15)
        check(code == 0, f"Esc: exit code {code}")
        program = None
    finally:
        if program is not None:
            program.kill()
        desktop.run("wine", "reg", "delete", UNINSTALL_KEY, "/f", check=False)
        desktop.run("wine", "reg", "delete", SETTINGS_KEY, "/f", check=False)
        shutil.rmtree(root, ignore_errors=True)

    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
