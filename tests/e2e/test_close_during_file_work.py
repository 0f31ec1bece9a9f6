"""Closing never cuts a command short: on a game folder whose disk writes
slowly (a FUSE passthrough whose write, flush, rename and unlink sleep),
Esc during Load, Apply and restore ends the program with exit code 0 once
the command's file work is done, and the folder, looked at from Linux after
the exit, holds every file whole (old or new), no temporary file, and a
restore that did both of its steps or neither; no message box of the
command appears after the close. A disk too slow for it holds the close
at most its bound, and the next start removes the temporary file it
left. A command clicked while the remembered folder is still being checked
goes to that folder."""

import shutil
import subprocess
import sys
import time
from pathlib import Path

from desktop import SKIP, Checks, Desktop, parse_args, wait_exit
from slow_disk import SlowDisk, available
from test_game_folder_files import (APPLY_LINK, BACKGROUND, CLIENT_LIST, LOAD_LINK, PACKAGE,
                                    Program, wait_until)

EXIT_BOUND_S = 15
MESSAGE_TITLES = "^(信息|恢复原版)$"


def temporaries(folder):
    return sorted(p.name for p in folder.iterdir() if p.name.endswith(".tmp"))


def close_with_esc(desktop, program, check, what):
    """Esc to the window; waits for the exit, watching for message boxes.
    Returns the seconds from Esc to the end of the process."""
    desktop.key(program.window, "Escape")
    start = time.monotonic()
    boxes = False
    while program.process.poll() is None and time.monotonic() - start < EXIT_BOUND_S + 5:
        found = desktop.run("xdotool", "search", "--onlyvisible", "--name", MESSAGE_TITLES,
                            check=False).stdout.split()
        boxes = boxes or bool(found)
        time.sleep(0.1)
    code = wait_exit(program.process, 1)
    seconds = time.monotonic() - start
    print(f"{what}: the process ended {seconds:.1f} s after Esc, exit code {code}")
    check(code == 0 and seconds <= EXIT_BOUND_S,
          f"{what}: exit code 0 within {EXIT_BOUND_S} s of Esc (code {code}, {seconds:.1f} s)")
    check(not boxes, f"{what}: no message box appeared after Esc")
    return seconds


def main():
    args = parse_args()
    why = available()
    if why:
        print(f"skipped: the slow disk cannot run here ({why})")
        return SKIP
    desktop = Desktop(args)
    check = Checks()
    root = (Path(args.build_dir) / "e2e-close-during-file-work").resolve()
    subprocess.run(["fusermount", "-u", "-z", str(root / "mnt")], check=False, capture_output=True)
    shutil.rmtree(root, ignore_errors=True)
    back, game = root / "back", root / "mnt"
    package_bytes = (Path(args.build_dir) / "packages" / PACKAGE).read_bytes()
    listing, backup, package = back / "ClientZips.txt", back / "ClientZips.txt.bak", back / PACKAGE
    program = None
    try:
        with SlowDisk(back, game) as disk:
            listing.write_bytes(CLIENT_LIST)

            def writing(link, what):
                """The program on the folder, its start's check done, then `link`
                clicked with the disk slow: its file is being written."""
                disk.set()
                program = Program(desktop, check, game)
                if program.window is None:
                    return program
                time.sleep(0.5)  # the start's folder check
                disk.set(write=0.01, flush=0.3, rename=0.3)
                program.click(link)
                check(wait_until(lambda: temporaries(back), 10), f"{what} is being written")
                return program

            # Load: the package takes a few seconds to write.
            program = writing(LOAD_LINK, "Load: the package")
            if not check(program.window is not None, "the window opens"):
                return 1
            close_with_esc(desktop, program, check, "Esc during Load")
            program = None
            check(temporaries(back) == [], f"Load: no temporary file left ({temporaries(back)})")
            check(not package.exists() or package.read_bytes() == package_bytes,
                  "Load: the package is absent or whole")
            print(f"Load: the package is {'whole' if package.exists() else 'absent'}")

            # Apply: the backup of the client's list, then the program's list.
            program = writing(APPLY_LINK, "Apply: the list")
            close_with_esc(desktop, program, check, "Esc during Apply")
            program = None
            check(temporaries(back) == [], f"Apply: no temporary file left ({temporaries(back)})")
            now = listing.read_bytes()
            check(now == CLIENT_LIST or (PACKAGE.encode() in now and
                                         backup.read_bytes() == CLIENT_LIST),
                  "Apply: the list is the client's, or the program's with the backup kept")
            check(not backup.exists() or backup.read_bytes() == CLIENT_LIST,
                  "Apply: the backup is absent or whole")

            # Log-off during Load: while the package is being written the
            # window refuses the end of the session (the system then shows
            # the reason it gave); when the session ends anyway, it returns
            # from WM_ENDSESSION only once the write is done or its bound
            # has passed, and the program ends.
            program = writing(LOAD_LINK, "log-off: the package")
            start = time.monotonic()
            answer = subprocess.run([str(desktop.tools / "wine-run"), str(program.probe), "endsession",
                                     "QuorvelMainWindow"], env=desktop.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True, timeout=60).stdout
            check("query 0" in answer, f"log-off during Load: the window asks the session to wait "
                                       f"(it answered {answer.strip()!r})")
            code = wait_exit(program.process, EXIT_BOUND_S)
            seconds = time.monotonic() - start
            program = None
            print(f"log-off during Load: the process ended {seconds:.1f} s after the query, "
                  f"exit code {code}")
            check(code == 0 and seconds <= EXIT_BOUND_S,
                  f"log-off during Load: exit code 0 within {EXIT_BOUND_S} s ({code}, {seconds:.1f} s)")
            check(temporaries(back) == [], f"log-off: no temporary file left ({temporaries(back)})")
            check(package.exists() and package.read_bytes() == package_bytes,
                  "log-off: the package is whole")

            # Restore: the client's list back, then the package removed. Esc
            # between the two steps (the list is back, the removal sleeps).
            disk.set()
            ours = CLIENT_LIST + b"\r\n" + PACKAGE.encode()
            listing.write_bytes(ours)
            backup.write_bytes(CLIENT_LIST)
            package.write_bytes(package_bytes)
            program = Program(desktop, check, game)
            time.sleep(0.5)
            disk.set(flush=0.2, rename=0.2, unlink=0.5, read=0.3)
            subprocess.run([str(desktop.tools / "wine-run"), str(program.probe), "syscommand",
                            "QuorvelMainWindow", str(0x10)], env=desktop.env, check=True,
                           timeout=60)
            check(wait_until(lambda: listing.read_bytes() == CLIENT_LIST, 10),
                  "Restore: the client's list is back")
            close_with_esc(desktop, program, check, "Esc during restore")
            program = None
            check(temporaries(back) == [], f"restore: no temporary file left ({temporaries(back)})")
            both = listing.read_bytes() == CLIENT_LIST and not package.exists()
            neither = listing.read_bytes() == ours and package.exists()
            print(f"restore: {'both steps' if both else 'neither step' if neither else 'one step'}")
            check(both or neither, "restore did both of its steps or neither")

            # A disk too slow to finish within the close's bound (each write
            # call takes half a second: the package would take over a
            # minute): the close waits its bound, no longer; the next start
            # removes the temporary file left. (A disk that never answers
            # keeps the process from ending at all under Linux: the thread
            # in the file system call cannot be killed until it returns.)
            disk.set()
            package.unlink(missing_ok=True)
            decoy = back / "notes.txt.123-0000abcd.tmp"  # not a name of the program's files
            decoy.write_bytes(b"not ours")
            program = Program(desktop, check, game)
            time.sleep(0.5)
            disk.set(write=0.5)
            program.click(LOAD_LINK)
            check(wait_until(lambda: len(temporaries(back)) == 2, 10),
                  "a slow Load: the package's temporary file was opened")
            close_with_esc(desktop, program, check, "Esc during a Load too slow for the bound")
            program = None
            disk.set()
            left = [name for name in temporaries(back) if name != decoy.name]
            print(f"the slow Load left {left}")
            program = Program(desktop, check, game)
            check(wait_until(lambda: temporaries(back) == [decoy.name], 10),
                  f"the next start removed the temporary file left ({temporaries(back)})")
            program.close()
            program = None
            decoy.unlink()

            # A command clicked during the start's check of the remembered
            # folder (its list is read slowly) goes to that folder.
            disk.set(read=2)
            program = Program(desktop, check, game)
            program.click(LOAD_LINK)
            program.message("信息", "Load during the folder check", "加载UI成功")
            check(package.exists() and package.read_bytes() == package_bytes,
                  "Load during the folder check wrote into the remembered folder")
            disk.set()
            program.close()
            program = None
    finally:
        if program is not None:
            program.process.kill()
        desktop.run("xdotool", "mousemove", "0", "0", check=False)
        desktop.run("wine", "reg", "delete", r"HKCU\Software\Quorvel", "/f", check=False)
        shutil.rmtree(root, ignore_errors=True)
    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
