"""The game folder through the real program, by keyboard: with no folder
remembered, the program finds the client by itself (here through an
uninstall entry of the registry) and fills the box; Tab reaches the links,
Enter on "加载UI" and Space on "应用该UI" write there (the client's own
list kept, with the theme's package in it, also after a client update),
the folder is remembered, the system menu's "恢复原版" (Alt+Space, U) removes
the package after a Load alone, and after Apply puts the client's own list
back and removes the package, and "查找游戏目录" (Alt+Space, F)
offers the folder again."""

import shutil
import sys
import time
from pathlib import Path

from desktop import Checks, Desktop, parse_args, wait_exit

LOAD_LINK_RECT = (128, 240, 80, 16)  # "超级链接框1" 加载UI, client coordinates
BACKGROUND = (310, 300)       # the window's own background, between the edit box and Browse
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuorvelE2EClient"
SETTINGS_KEY = r"HKCU\Software\Quorvel"
CLIENT_LIST = b"Aatrox.zip\r\nAhri.zip\r\nPatchData.zip\r\nUI.zip"
CLIENT_UPDATE = CLIENT_LIST + b"\r\nYone.zip\r\n"  # the patcher's next list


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

        # Tab from the theme: the folder box, Browse, then "加载UI", which
        # shows that it has the focus.
        link_row = (LOAD_LINK_RECT[0], LOAD_LINK_RECT[1], LOAD_LINK_RECT[2], 1)
        unfocused = desktop.pixels(desktop.screenshot(window, "load-link"), *link_row)
        desktop.key(window, "Tab")
        desktop.type_keys("Tab", "Tab")
        time.sleep(0.3)
        focused = desktop.pixels(desktop.screenshot(window, "load-link-focused"), *link_row)
        check(len(set(unfocused)) == 1 and any(p != unfocused[0] for p in focused),
              "Tab to \"加载UI\": its focus rectangle shows")
        desktop.type_keys("Return")
        answer_message("信息", "Load")
        check(package.exists() and package.read_bytes() == expected_package,
              "Enter on \"加载UI\" wrote theme 1's package into the folder the program found")

        # Restore after a Load alone: the list was never replaced, the
        # package goes all the same. Then Load again (the focus is still on
        # "加载UI").
        desktop.click(window, *BACKGROUND)
        desktop.key(window, "alt+space")
        time.sleep(0.5)
        desktop.type_keys("u")
        answer_message("恢复原版", "Restore after a Load alone")
        check(not package.exists(), "Restore after a Load alone removed the package")
        check((game / "ClientZips.txt").read_bytes() == CLIENT_LIST,
              "Restore after a Load alone left the client's list as it was")
        desktop.click(window, *BACKGROUND)
        desktop.type_keys("Return")
        answer_message("信息", "Load again")
        check(package.exists() and package.read_bytes() == expected_package,
              "Enter on \"加载UI\" wrote the package again")

        # Without a window manager the keyboard comes back after the message
        # on a click; the focus is where it was. Theme 1's Apply shows no
        # message: it writes at once.
        desktop.click(window, *BACKGROUND)
        desktop.key(window, "Tab")
        desktop.type_keys("space")
        deadline = time.monotonic() + 10
        while (game / "ClientZips.txt").read_bytes() == CLIENT_LIST and time.monotonic() < deadline:
            time.sleep(0.2)
        applied = (game / "ClientZips.txt").read_bytes()
        # The client's list is not the standard one: it is kept as it is,
        # with theme 1's package added (last, in a list this short).
        check(applied == CLIENT_LIST + b"\r\n_JDDTB2.zip",
              "Space on \"应用该UI\" wrote the client's list with theme 1's package in it")
        backup = game / "ClientZips.txt.bak"
        check(backup.exists() and backup.read_bytes() == CLIENT_LIST,
              "the client's own list is kept as ClientZips.txt.bak")

        # A client update writes its own list over ours; Apply again (the
        # focus is still on "应用该UI") puts the theme into the new list.
        (game / "ClientZips.txt").write_bytes(CLIENT_UPDATE)
        desktop.click(window, *BACKGROUND)
        desktop.type_keys("space")
        deadline = time.monotonic() + 10
        while (game / "ClientZips.txt").read_bytes() == CLIENT_UPDATE and time.monotonic() < deadline:
            time.sleep(0.2)
        # Its lines joined by CR LF, none after the last.
        check((game / "ClientZips.txt").read_bytes() == CLIENT_UPDATE[:-2] + b"\r\n_JDDTB2.zip",
              "after the client's update, Apply kept every name of its new list")
        check(backup.read_bytes() == CLIENT_UPDATE, "the backup holds the updated list")
        remembered = desktop.run("wine", "reg", "query", SETTINGS_KEY, "/v", "GameFolder",
                                 check=False).stdout
        check(windows_path.lower() in remembered.lower(),
              f"the folder is remembered under {SETTINGS_KEY}")

        desktop.click(window, *BACKGROUND)
        desktop.key(window, "alt+space")
        time.sleep(0.5)
        desktop.type_keys("u")
        answer_message("恢复原版", "Alt+Space, U: Restore")
        check((game / "ClientZips.txt").read_bytes() == CLIENT_UPDATE,
              "Restore put the client's own (updated) list back byte for byte")
        check(not package.exists(), "Restore removed the package this program wrote")

        # "查找游戏目录" (Alt+Space, F) searches again and offers what it
        # found in a small menu at the pointer; Esc closes it.
        desktop.click(window, *BACKGROUND)
        g = desktop.geometry(window)
        menu_area = (g["X"] + BACKGROUND[0] + 4, g["Y"] + BACKGROUND[1] + 4, 90, 12)  # inside the window

        def menu_area_pixels():
            shot = desktop.shots / "find-menu.png"
            desktop.run("import", "-window", "root", str(shot))
            return desktop.pixels(shot, *menu_area)

        # The menu is a white box with dark text over the window's face and
        # the hint line: count the pixels it changes, whatever the hint says.
        def changed_in_menu_area():
            return sum(sum(abs(a - b) for a, b in zip(p, q)) > 120
                       for p, q in zip(before, menu_area_pixels()))

        before = menu_area_pixels()
        desktop.key(window, "alt+space")
        time.sleep(0.5)
        desktop.type_keys("f")
        deadline = time.monotonic() + 10
        while changed_in_menu_area() < 200 and time.monotonic() < deadline:
            time.sleep(0.3)
        changed = changed_in_menu_area()
        check(changed >= 200,
              f"Alt+Space, F: the menu of the folders found opens at the pointer "
              f"({changed} of {len(before)} pixels changed at {menu_area})")
        desktop.type_keys("Escape")
        time.sleep(0.5)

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
