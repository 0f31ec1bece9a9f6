"""The window never waits for the disk: with a game folder whose list
answers slowly (a FIFO that gives its bytes over two seconds at every open,
as a slow network drive would), the folder check at start, Load, Apply and
restore do their file work beside the window, which keeps answering; their
messages come as always, and the slow files are read whole. ClientZips.txt
is the slow file for the start and Load; for Apply and restore the backup
is (Wine does not replace a FIFO, so a slow list could not be written over).

The window's longest time to answer is printed; the check allows 1 s,
well below the 2 s that one read of the list takes, so any read on the
window's thread fails it (bench/ measures the figure itself)."""

import ctypes
import os
import select
import shutil
import struct
import stat
import subprocess
import sys
import threading
import time
from pathlib import Path

from desktop import Checks, Desktop, parse_args, wait_exit
from test_game_folder_files import (APPLY_LINK, CLIENT_LIST, LOAD_LINK, PACKAGE, Program,
                                    inode, wait_until)

FEED_SECONDS = 2.0
LONGEST_ALLOWED_MS = 1000


IN_OPEN, IN_CLOSE_WRITE, IN_CLOSE_NOWRITE = 0x20, 0x08, 0x10
libc = ctypes.CDLL("libc.so.6", use_errno=True)


class SlowList:
    """A FIFO at `path` standing for a list on a slow drive: every reader
    that opens it gets `content` in four pieces over FEED_SECONDS, then its
    end. The feeder holds the FIFO open for writing meanwhile, so that a
    reader waits for the bytes instead of finding the end at once, and
    learns of readers from inotify."""

    def __init__(self, path, content):
        self.path, self.content = path, content
        self.reads = 0
        self.stopped = threading.Event()
        self.queue = []
        os.mkfifo(path)
        self.watch = libc.inotify_init1(os.O_NONBLOCK)
        libc.inotify_add_watch(self.watch, bytes(path),
                               IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)
        self.writer = self.open_writer()
        self.thread = threading.Thread(target=self.feed, daemon=True)
        self.thread.start()

    def next_event(self, timeout):
        """The next inotify mask, or None after `timeout` seconds."""
        if not self.queue:
            ready, _, _ = select.select([self.watch], [], [], timeout)
            if not ready:
                return None
            data = os.read(self.watch, 4096)
            at = 0
            while at < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                self.queue.append(mask)
                at += 16 + length
        return self.queue.pop(0)

    def wait_for(self, wanted, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            mask = self.next_event(deadline - time.monotonic())
            if mask is not None and mask & wanted:
                return True
        return False

    def open_writer(self):
        fd = os.open(self.path, os.O_RDWR | os.O_NONBLOCK)
        self.wait_for(IN_OPEN, 1)  # its own open
        return fd

    def is_fifo(self):
        try:
            return stat.S_ISFIFO(os.lstat(self.path).st_mode)
        except FileNotFoundError:
            return False

    def feed(self):
        size = len(self.content)
        pieces = [self.content[size * i // 4:size * (i + 1) // 4] for i in range(4)]
        while not self.stopped.is_set() and self.is_fifo():
            if not self.wait_for(IN_OPEN, 0.2):
                continue
            self.reads += 1
            gone = False
            for piece in pieces:
                if self.wait_for(IN_CLOSE_NOWRITE, FEED_SECONDS / 4):
                    gone = True  # it only looked, and closed
                    break
                os.write(self.writer, piece)
            if gone:
                try:
                    os.read(self.writer, 1 << 16)  # nothing left for the next reader
                except BlockingIOError:
                    pass
                continue
            os.close(self.writer)  # the end of the list, once the reader has the rest
            self.writer = None
            self.wait_for(IN_CLOSE_NOWRITE, 10)
            if not self.is_fifo():
                break
            self.writer = self.open_writer()

    def stop(self):
        if self.stopped.is_set():
            return
        self.stopped.set()
        self.thread.join(timeout=15)
        if self.writer is not None:
            os.close(self.writer)
            self.writer = None
        os.close(self.watch)


def main():
    args = parse_args()
    desktop = Desktop(args)
    check = Checks()
    root = (Path(args.build_dir) / "e2e-slow-game-folder").resolve()
    shutil.rmtree(root, ignore_errors=True)
    game = root / "Game"
    game.mkdir(parents=True)
    listing, backup = game / "ClientZips.txt", game / "ClientZips.txt.bak"
    slow = SlowList(listing, CLIENT_LIST)
    program = gaps = None
    # Under a window manager: without one, Wine holds a thread up to 2 s
    # whenever it shows a window (a message box), which would hide what is
    # measured here.
    manager = desktop.window_manager()
    manager.__enter__()
    try:
        program = Program(desktop, check, game)
        if not check(program.window is not None, "the window opens"):
            return 1
        probe = Path(args.build_dir) / "tests" / "window_probe.exe"
        gaps = subprocess.Popen([str(desktop.tools / "wine-run"), str(probe), "gaps",
                                 "QuorvelMainWindow", "60"],
                                env=desktop.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        check(wait_until(lambda: slow.reads >= 1, 10), "the folder check at start reads the slow list")
        time.sleep(FEED_SECONDS + 0.5)

        program.click(LOAD_LINK)
        program.message("信息", "Load", "加载UI成功")
        check((game / PACKAGE).exists(), "Load wrote the package")
        check(slow.reads >= 2, "Load's folder check read the slow list again")

        # Wine does not replace a FIFO, so the slow file is the backup from
        # here on: Apply over the program's own list reads it, and restore
        # reads it and writes it back over the list.
        slow.stop()
        listing.unlink()
        listing.write_bytes(CLIENT_LIST)
        time.sleep(1)
        before = inode(listing)
        program.click(APPLY_LINK)  # theme 1: no message
        check(wait_until(lambda: inode(listing) != before), "Apply wrote the list")
        ours = listing.read_bytes()
        check(PACKAGE.encode() in ours, "Apply wrote theme 1's list")
        check(wait_until(lambda: backup.exists()) and backup.read_bytes() == CLIENT_LIST,
              "the client's list is kept as the backup")

        backup.unlink()
        slow = SlowList(backup, CLIENT_LIST)
        time.sleep(1)
        before = inode(listing)
        program.click(APPLY_LINK)
        check(wait_until(lambda: inode(listing) != before, 15),
              "Apply over the program's own list read the slow backup and wrote the list")
        check(slow.reads >= 1, "Apply read the slow backup")

        # "恢复原版" (the window manager keeps Alt+Space for its own menu).
        subprocess.run([str(desktop.tools / "wine-run"), str(probe), "syscommand", "QuorvelMainWindow",
                        str(0x10)], env=desktop.env, check=True, timeout=60)
        program.message("恢复原版", "Restore", "已从备份", PACKAGE)
        check(slow.reads >= 2, "Restore read the slow backup")
        check(listing.read_bytes() == CLIENT_LIST,
              "Restore wrote the slow backup, read whole, back over the list")
        check(not (game / PACKAGE).exists(), "Restore removed the package")
        program.close()
        program = None

        out = gaps.communicate(timeout=30)[0].decode()
        gaps = None
        print(out, end="")
        figures = dict(line.split()[:2] for line in out.splitlines() if line.strip())
        longest = float(figures.get("longest_ms", "inf"))
        print(f"longest time the window took to answer: {longest:.1f} ms "
              f"({figures.get('answered', '?')} answers; one read of the list takes {FEED_SECONDS:.1f} s)")
        check(longest <= LONGEST_ALLOWED_MS, f"the window answered within {LONGEST_ALLOWED_MS} ms throughout")
    finally:
        slow.stop()
        if program is not None:
            program.process.kill()
        if gaps is not None:
            gaps.kill()
        manager.__exit__(None, None, None)
        # The pointer leaves the window's place: a later test in this slot
        # opens its windows there, and a pointer over one moves the hint line.
        desktop.run("xdotool", "mousemove", "0", "0", check=False)
        desktop.run("wine", "reg", "delete", r"HKCU\Software\Quorvel", "/f", check=False)
        shutil.rmtree(root, ignore_errors=True)
    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
