#!/usr/bin/env python3
"""tools/release run twice on the same sources writes the same archive, byte
for byte: the program is linked again from the same objects for each run
(a link time stamp would differ), and the archive's dates, permissions and
order of entries are fixed. The archive holds the program, the Chinese
read-me, the licence, BUILDINFO (the commit and the versions of the toolchain's
packages, which another build must match to give the same bytes) and
SHA256SUMS that match them. (What is compared is a relink in the same
build tree, not a build from a clean checkout.)

    check_release.py --source-dir SRC --build-dir BUILD
"""

import argparse
import hashlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path


def link_command(build):
    """The command that links quorvel.exe in BUILD, as ninja runs it."""
    commands = subprocess.run(["ninja", "-C", str(build), "-t", "commands", "quorvel"], check=True,
                              text=True, stdout=subprocess.PIPE).stdout.splitlines()
    return next(c for c in reversed(commands) if re.search(r"(^|\s)-o\s+\S*quorvel\.exe(\s|$)", c))


def relink(build, command, target):
    """Links the program again, from the build's objects, into `target`
    (its import library beside it, not into the build folder)."""
    command = re.sub(r"(^|\s)-o\s+\S*quorvel\.exe(?=\s|$)", lambda m: f"{m.group(1)}-o {shlex.quote(str(target))}",
                     command)
    command = re.sub(r"--out-implib,\S+", lambda m: "--out-implib," + shlex.quote(str(target) + ".a"), command)
    subprocess.run(command, shell=True, cwd=build, check=True)
    return target


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    source, build = Path(args.source_dir), Path(args.build_dir).resolve()
    release = source / "tools" / "release"
    version = re.search(r"^project\(Quorvel VERSION ([0-9.]+)", (source / "CMakeLists.txt").read_text(), re.M).group(1)
    failures = []

    def check(condition, message):
        print(("ok:   " if condition else "FAIL: ") + message)
        if not condition:
            failures.append(message)

    command = link_command(build)
    with tempfile.TemporaryDirectory(prefix="quorvel-release-") as temp:
        archives = []
        for run in (1, 2):
            if run == 2:
                time.sleep(1.1)  # a time stamp in seconds would differ
            folder = Path(temp, str(run))
            folder.mkdir()
            exe = relink(build, command, folder / "quorvel.exe")
            subprocess.run([str(release), "--exe", str(exe), "--out", str(folder / "dist")], check=True,
                           stdout=subprocess.DEVNULL)
            archives.append(folder / "dist" / f"quorvel-{version}-win64.zip")
        first, second = (a.read_bytes() for a in archives)
        check(first == second, f"two runs give the same archive ({len(first)} and {len(second)} bytes)")
        check(Path(temp, "1", "quorvel.exe").read_bytes() == (build / "quorvel.exe").read_bytes(),
              "the program linked again is the build's, byte for byte")

        with zipfile.ZipFile(archives[0]) as archive:
            folder = f"quorvel-{version}/"
            names = archive.namelist()
            check(names == [folder + n for n in
                            ("BUILDINFO", "LICENSE.txt", "README.txt", "SHA256SUMS", "quorvel.exe")],
                  f"the archive holds the build information, the licence, the read-me, the sums and "
                  f"the program, in order: {names}")
            check(all(i.date_time == (1980, 1, 1, 0, 0, 0) and i.external_attr >> 16 == 0o100644
                      for i in archive.infolist()), "fixed dates and permissions")
            files = {n[len(folder):]: archive.read(n) for n in names if n.startswith(folder)}
        check(files.get("quorvel.exe") == Path(temp, "1", "quorvel.exe").read_bytes(), "the program as linked")
        readme = files.get("README.txt", b"")
        text = readme[3:].decode("utf-8", errors="replace") if readme.startswith(b"\xef\xbb\xbf") else ""
        check(all(word in text for word in ("加载UI", "应用该UI", "恢复原版", "ClientZips.txt.bak", "GameFolder")),
              "the read-me (UTF-8 with a byte-order mark) names the steps, what is kept and how to undo")
        check("\r\n" in text and "\n" not in text.replace("\r\n", ""), "the read-me has CRLF line ends")
        licence = files.get("LICENSE.txt", b"").decode("utf-8", errors="replace")
        check("MIT License" in licence and "Copyright (c) 2026 Quorvel developers" in licence and
              licence.lstrip("\ufeff").replace("\r\n", "\n") ==
              (source / "LICENSE").read_text(encoding="utf-8"),
              "the licence is the repository's LICENSE (MIT, Quorvel developers)")
        # BUILDINFO names the commit and the compiler and linker that built the program.
        info = files.get("BUILDINFO", b"").decode("utf-8", errors="replace")
        commit = subprocess.run(["git", "-C", str(source), "rev-parse", "HEAD"], text=True,
                                stdout=subprocess.PIPE).stdout.strip()
        found = [re.search(r'^set\(CMAKE_CXX_COMPILER "(.*)"\)$', f.read_text(), re.M)
                 for f in build.glob("CMakeFiles/*/CMakeCXXCompiler.cmake")]
        compiler = next((shutil.which(m.group(1)) for m in found if m), None)
        packages = subprocess.run(["dpkg", "-S", compiler or "/nonexistent",
                                   shutil.which("x86_64-w64-mingw32-ld") or "/nonexistent"], text=True,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        owners = {line.split(":", 1)[0] for line in packages.splitlines() if ":" in line}
        check(bool(commit) and f"commit: {commit}" in info and len(owners) == 2 and
              all(re.search(rf"^{re.escape(p)} \S+$", info, re.M) for p in owners),
              f"BUILDINFO names the commit and the packages of the compiler and linker {sorted(owners)}:\n{info}")
        sums = dict(reversed(line.split("  ", 1)) for line in files.get("SHA256SUMS", b"").decode().splitlines())
        check(sorted(sums) == ["BUILDINFO", "LICENSE.txt", "README.txt", "quorvel.exe"] and
              all(hashlib.sha256(files[n]).hexdigest() == sums[n] for n in sums),
              f"SHA256SUMS matches the program, the read-me, the licence and BUILDINFO: {sorted(sums)}")
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
