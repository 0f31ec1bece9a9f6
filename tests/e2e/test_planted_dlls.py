"""DLLs planted beside the program and in its working folder never load.

A program like this one is run from a downloads folder, where a web page
can leave a DLL under the name of one that the program, or a system DLL it
uses, loads by name. Here a marker DLL (its DllMain writes "<its path>.loaded")
sits under each such name beside a copy of the program and in the folder it
is started from, and Wine is told to prefer a native DLL to its own for each
name, as Windows treats a DLL that is not a KnownDLL. The program then goes
through a preview download, Load, Apply, restore, the folder picker and a
drop, and is closed: it must have done each normally, and no marker may
exist."""

import shutil
import sys
import tempfile
import time
from pathlib import Path

from desktop import SKIP, Checks, Desktop, parse_args, wait_exit
from preview_network import PreviewNetwork, skipped_without_namespace

LOAD_LINK = (150, 247)        # "加载UI", client coordinates
APPLY_LINK = (230, 247)       # "应用该UI"
BROWSE_CENTRE = (360, 288)    # "浏览"
BACKGROUND = (310, 300)       # the window's own background
SETTINGS_KEY = r"HKCU\Software\Quorvel"
CLIENT_LIST = b"Aatrox.zip\r\nAhri.zip\r\nPatchData.zip\r\nUI.zip"
THEME_1_PICTURE = "jddtb2.jpg"

# What the program loads at its first call (the HTTP client, GDI+, the
# shell, Winsock), what those load in turn (shlwapi, the picture codecs and
# property system of GDI+, the shell's dialogs and controls, WinINet's
# security and network helpers), and what Windows' window code loads
# (themes, the desktop window manager).
PLANTED = [
    "wininet", "gdiplus", "shell32", "shlwapi", "ws2_32", "propsys", "windowscodecs",
    "uxtheme", "dwmapi", "urlmon", "iertutil", "secur32", "sspicli", "iphlpapi", "dnsapi",
    "winhttp", "mswsock", "dhcpcsvc", "cryptui", "comctl32", "comdlg32", "shcore", "oleaut32",
    "mpr", "mlang", "shdocvw", "ieframe", "winmm", "msimg32", "setupapi", "userenv",
    "explorerframe", "actxprxy", "msctf", "oleacc", "netapi32", "cabinet", "advpack",
    "version", "imm32", "bcrypt", "crypt32", "zlib1",
]
# Under Wine these are loaded while the program's own imports are resolved
# (Wine's user32 imports version and zlib1, its user32 and ole32 load imm32,
# bcrypt and crypt32 as they start), before any code of the program runs: no
# program can keep them from its own folder there. On Windows the program's
# imports are KnownDLLs that import nothing of these. They are planted in
# the working folder only, which the standard search reaches after the
# system folder.
LOADED_BEFORE_THE_PROGRAM_UNDER_WINE = {"version", "zlib1", "imm32", "bcrypt", "crypt32"}


def main():
    args = parse_args()
    if skipped_without_namespace():
        return SKIP
    desktop = Desktop(args)
    check = Checks()
    build = Path(args.build_dir)
    marker = build / "e2e-helpers" / "planted_marker.dll"
    dropper = build / "e2e-helpers" / "drop_folder.exe"

    root = Path(tempfile.mkdtemp(prefix="quorvel-planted-", dir=build))
    downloads, work = root / "Downloads", root / "work"
    game, dropped = root / "Game", root / "Dropped"
    for folder in (downloads, work, game, dropped):
        folder.mkdir()
    program_copy = downloads / "quorvel.exe"
    shutil.copyfile(args.exe, program_copy)
    for name in PLANTED:
        shutil.copyfile(marker, work / f"{name}.dll")
        if name not in LOADED_BEFORE_THE_PROGRAM_UNDER_WINE:
            shutil.copyfile(marker, downloads / f"{name}.dll")
    (game / "ClientZips.txt").write_bytes(CLIENT_LIST)
    package = game / "_JDDTB2.zip"
    expected_package = (build / "packages" / "_JDDTB2.zip").read_bytes()

    def windows_path(path):
        return "Z:" + str(path.resolve()).replace("/", "\\")

    def markers():
        return sorted(p.name for p in root.rglob("*.loaded"))

    program = None
    try:
        desktop.run("wine", "reg", "add", SETTINGS_KEY, "/v", "GameFolder", "/t", "REG_SZ",
                    "/d", windows_path(game), "/f")
        with PreviewNetwork(args.source_dir, args.build_dir, args.wine_state) as network:
            network.serve()

            def answer_message(title, what):
                box = desktop.find_window(title, timeout=15)
                if check(box is not None, f"{what}: the message \"{title}\" opens"):
                    desktop.key(box, "Return")
                    check(desktop.wait_gone(box), f"{what}: the message closes")

            def visible_windows():
                return desktop.run("xdotool", "search", "--onlyvisible", "--name", ".",
                                   check=False).stdout.split()

            overrides = ",".join(PLANTED) + "=n,b"
            program = desktop.start_program(
                exe=str(program_copy), prefix_command=network.prefix, cwd=work,
                extra_env={"WINEDLLOVERRIDES": overrides, "QUORVEL_WINE_STATE": str(desktop.state)})
            window = desktop.find_window()
            if not check(window is not None, "the window opens"):
                return 1
            deadline = time.monotonic() + 15
            while not any(THEME_1_PICTURE in r for r in network.requests()) and time.monotonic() < deadline:
                time.sleep(0.2)
            check(any(THEME_1_PICTURE in r for r in network.requests()),
                  "theme 1's preview was downloaded")
            time.sleep(1)  # the downloaded picture is checked, re-encoded and shown

            desktop.click(window, *LOAD_LINK)
            answer_message("信息", "Load")
            check(package.exists() and package.read_bytes() == expected_package,
                  "Load wrote theme 1's package")

            desktop.click(window, *APPLY_LINK)
            deadline = time.monotonic() + 10
            while (game / "ClientZips.txt").read_bytes() == CLIENT_LIST and time.monotonic() < deadline:
                time.sleep(0.2)
            check(b"_JDDTB2.zip" in (game / "ClientZips.txt").read_bytes(), "Apply wrote the list")

            # "恢复原版" is the fourth entry from the end of the system menu.
            desktop.click(window, *BACKGROUND)
            desktop.key(window, "alt+space")
            time.sleep(0.5)
            desktop.type_keys("Up", "Up", "Up", "Up", "Return")
            answer_message("恢复原版", "Restore")
            check((game / "ClientZips.txt").read_bytes() == CLIENT_LIST and not package.exists(),
                  "restore put the client's list back and removed the package")

            before = visible_windows()
            desktop.click(window, *BROWSE_CENTRE)
            picker = None
            deadline = time.monotonic() + 15
            while picker is None and time.monotonic() < deadline:
                fresh = [w for w in visible_windows() if w not in before and desktop.window_name(w)]
                picker = fresh[-1] if fresh else None
                time.sleep(0.2)
            if check(picker is not None, "the folder picker opens"):
                time.sleep(1)
                desktop.key(picker, "Escape")
                check(desktop.wait_gone(picker), "Esc closes the folder picker")

            shown = subprocess_output(desktop, network.prefix, dropper, windows_path(dropped))
            check(shown.strip().lower() == windows_path(dropped).lower(),
                  f"a dropped folder is chosen (the box shows {shown.strip()!r})")

            desktop.click(window, *BACKGROUND)
            desktop.key(window, "Escape")
            code = wait_exit(program, 15)
            program = None
            check(code == 0, f"Esc: exit code {code}")
            found = markers()
            check(not found, f"no planted DLL was loaded ({', '.join(found) or 'no marker'})")
    finally:
        if program is not None:
            program.kill()
            program.wait()
        desktop.run("wine", "reg", "delete", SETTINGS_KEY, "/f", check=False)
        shutil.rmtree(root, ignore_errors=True)
    return check.exit_code()


def subprocess_output(desktop, prefix, exe, *arguments):
    """What a helper program prints, run in the program's Wine session."""
    import subprocess
    env = dict(desktop.env, QUORVEL_WINE_STATE=str(desktop.state))
    result = subprocess.run([*prefix, str(desktop.tools / "wine-run"), str(exe), *arguments],
                            env=env, capture_output=True, text=True, timeout=60)
    return result.stdout


if __name__ == "__main__":
    sys.exit(main())
