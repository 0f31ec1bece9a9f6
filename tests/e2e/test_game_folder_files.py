"""Files of the game folder through the real program: a game folder whose
path is 300 characters long works for Load, Apply and restore as any other;
a list saved as UTF-16 (Notepad's "Unicode") keeps every name through Apply
and comes back byte for byte, and one without a byte-order mark is refused
with the file and the cause named;
links in the game folder to files outside it are never written, read or
removed through, and each refusal names the file and says it is a link."""

import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

from desktop import Checks, Desktop, parse_args, wait_exit

LOAD_LINK = (150, 247)        # "加载UI"
APPLY_LINK = (230, 247)       # "应用该UI"
BACKGROUND = (310, 300)       # the window's own background
SETTINGS_KEY = r"HKCU\Software\Quorvel"
CLIENT_LIST = b"Aatrox.zip\r\nAhri.zip\r\nPatchData.zip\r\nUI.zip"
PACKAGE = "_JDDTB2.zip"       # theme 1's package, the theme selected at start


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class Program:
    """The program started with `folder` remembered, and what it shows."""

    def __init__(self, desktop, check, folder):
        self.desktop = desktop
        self.check = check
        self.probe = Path(desktop.args.build_dir) / "tests" / "window_probe.exe"
        desktop.run("wine", "reg", "add", SETTINGS_KEY, "/v", "GameFolder", "/t", "REG_SZ",
                    "/d", windows_path(folder), "/f")
        self.process = desktop.start_program()
        self.window = desktop.find_window()

    def message(self, title, what, *parts):
        """Waits for the message box `title`, checks that its text holds
        every one of `parts`, and closes it with Enter."""
        box = self.desktop.find_window(title, timeout=15)
        if not self.check(box is not None, f"{what}: the message \"{title}\" opens"):
            return
        listing = subprocess.run([str(self.desktop.tools / "wine-run"), str(self.probe), "texts"],
                                 env=self.desktop.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, timeout=60).stdout.decode("utf-8", "replace")
        text = " ".join(line.split("\t", 1)[-1] for line in listing.splitlines()
                        if line.startswith(title))
        for part in parts:
            self.check(part in text, f"{what}: the message says \"{part}\" (it says: {text})")
        self.desktop.key(box, "Return")
        self.check(self.desktop.wait_gone(box), f"{what}: the message closes")

    def click(self, place):
        self.desktop.click(self.window, *place)

    def restore(self):
        """"恢复原版", the fourth entry from the end of the system menu."""
        self.click(BACKGROUND)
        self.desktop.key(self.window, "alt+space")
        time.sleep(0.5)
        self.desktop.type_keys("Up", "Up", "Up", "Up", "Return")

    def close(self):
        self.click(BACKGROUND)
        self.desktop.key(self.window, "Escape")
        code = wait_exit(self.process, 15)
        self.check(code == 0, f"Esc: exit code {code}")


def wait_until(condition, timeout=10):
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.1)
    return condition()


def inode(path):
    try:
        return path.stat().st_ino
    except FileNotFoundError:
        return None


def long_folder(root, length):
    """A folder under `root` whose Windows path is `length` characters long."""
    folder, need = root, length - len(windows_path(root))
    while need > 0:
        take = min(need, 121)  # a backslash and a name of up to 120 characters
        if need - take == 1:
            take -= 1
        folder, need = folder / ("d" * (take - 1)), need - take
    folder.mkdir(parents=True)
    assert len(windows_path(folder)) == length
    return folder


def main():
    args = parse_args()
    desktop = Desktop(args)
    check = Checks()
    package_bytes = (Path(args.build_dir) / "packages" / PACKAGE).read_bytes()
    root = (Path(args.build_dir) / "e2e-game-folder-files").resolve()
    shutil.rmtree(root, ignore_errors=True)
    program = None
    try:
        # A game folder past MAX_PATH: Load, Apply twice, restore.
        game = long_folder(root / "long", 300)
        listing, backup, package = game / "ClientZips.txt", game / "ClientZips.txt.bak", game / PACKAGE
        listing.write_bytes(CLIENT_LIST)
        program = Program(desktop, check, game)
        if not check(program.window is not None, "the window opens"):
            return 1
        time.sleep(1)
        program.click(LOAD_LINK)
        program.message("信息", "Load in a 300-character folder", "加载UI成功")
        check(package.exists() and package.read_bytes() == package_bytes, "Load wrote the package")
        program.click(APPLY_LINK)  # theme 1's Apply shows no message
        check(wait_until(lambda: listing.read_bytes() != CLIENT_LIST), "Apply wrote the list")
        ours = listing.read_bytes()
        check(PACKAGE.encode() in ours, "the list names theme 1's package")
        before = inode(listing)
        time.sleep(1)  # not a double click
        program.click(APPLY_LINK)
        check(wait_until(lambda: inode(listing) != before), "the second Apply wrote the list again")
        check(listing.read_bytes() == ours, "the list is theme 1's")
        check(backup.exists() and backup.read_bytes() == CLIENT_LIST,
              "the backup holds the client's list")
        program.restore()
        program.message("恢复原版", "Restore in a 300-character folder", "已从备份", PACKAGE)
        check(listing.read_bytes() == CLIENT_LIST, "Restore gave back the client's list byte for byte")
        check(backup.exists(), "the backup is still there")
        check(not package.exists(), "Restore removed the package")
        program.close()
        program = None

        # A list saved as UTF-16 LE with a byte-order mark: every name kept.
        game = root / "utf16" / "Game"
        game.mkdir(parents=True)
        listing, backup = game / "ClientZips.txt", game / "ClientZips.txt.bak"
        utf16 = b"\xff\xfe" + CLIENT_LIST.decode("ascii").encode("utf-16-le")
        listing.write_bytes(utf16)
        program = Program(desktop, check, game)
        if not check(program.window is not None, "the window opens"):
            return 1
        time.sleep(1)
        program.click(APPLY_LINK)  # theme 1's Apply shows no message
        check(wait_until(lambda: listing.read_bytes() != utf16), "Apply wrote the list")
        check(listing.read_bytes() == CLIENT_LIST + b"\r\n" + PACKAGE.encode(),
              f"every name of the UTF-16 list kept, the theme's last: {listing.read_bytes()!r}")
        check(backup.exists() and backup.read_bytes() == utf16, "the backup holds the UTF-16 list")
        program.restore()
        program.message("恢复原版", "Restore of a UTF-16 list", "已从备份")
        check(listing.read_bytes() == utf16, "Restore gave back the UTF-16 list byte for byte")
        # Without its byte-order mark the same text cannot be read as names.
        backup.unlink()
        listing.write_bytes(utf16[2:])
        time.sleep(1)  # not a double click
        program.click(APPLY_LINK)
        program.message("信息", "Apply over UTF-16 without a byte-order mark",
                        windows_path(listing), "第 1 行含有空字符", "没有写入新的列表")
        check(listing.read_bytes() == utf16[2:], "the list is left as it was")
        check(not backup.exists(), "no backup was written")
        program.close()
        program = None

        # Links in the game folder to the player's files outside it.
        outside = root / "links" / "outside"
        game = root / "links" / "Game"
        outside.mkdir(parents=True)
        game.mkdir(parents=True)
        (outside / "list.txt").write_bytes(CLIENT_LIST)
        (outside / PACKAGE).write_bytes(package_bytes)
        listing, backup, package = game / "ClientZips.txt", game / "ClientZips.txt.bak", game / PACKAGE
        listing.symlink_to(outside / "list.txt")
        package.symlink_to(outside / PACKAGE)
        program = Program(desktop, check, game)
        if not check(program.window is not None, "the window opens"):
            return 1
        time.sleep(1)
        program.click(LOAD_LINK)
        program.message("信息", "Load over a linked package", PACKAGE, "链接")
        program.click(APPLY_LINK)
        program.message("信息", "Apply over a linked list", "ClientZips.txt", "链接")
        backup.write_bytes(CLIENT_LIST)
        program.restore()
        program.message("恢复原版", "Restore with a linked list", "ClientZips.txt", "链接")
        # The list is the program's own again; the package is still a link.
        listing.unlink()
        listing.write_bytes(ours)
        program.restore()
        program.message("恢复原版", "Restore with a linked package", "已从备份", PACKAGE, "链接")
        check(listing.read_bytes() == CLIENT_LIST, "the list came back from the backup")
        check(package.is_symlink(), "the linked package is still the link")
        check((outside / "list.txt").read_bytes() == CLIENT_LIST, "the outside list is unchanged")
        check((outside / PACKAGE).read_bytes() == package_bytes,
              "the outside copy of the package is unchanged and present")
        check(sorted(p.name for p in outside.iterdir()) == sorted(["list.txt", PACKAGE]),
              "nothing else appeared outside the game folder")
        program.close()
        program = None
    finally:
        if program is not None:
            program.process.kill()
        desktop.run("wine", "reg", "delete", SETTINGS_KEY, "/f", check=False)
        # The pointer leaves the window's place: a later test in this slot
        # opens its windows there, and a pointer over one moves the hint line.
        desktop.run("xdotool", "mousemove", "0", "0", check=False)
        shutil.rmtree(root, ignore_errors=True)
    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
