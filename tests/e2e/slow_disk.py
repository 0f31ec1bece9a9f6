"""A disk whose writes take seconds, for the end-to-end tests: a FUSE
passthrough over a folder (Debian's fuse and python3-fusepy, for
/usr/bin/python3) whose write, flush (of handles opened for writing),
rename, unlink and read sleep. Runs as a process of its own:

    /usr/bin/python3 slow_disk.py BACKING MOUNTPOINT CONTROL

CONTROL is a file holding the sleeps in seconds, read at every call:
"write flush rename unlink read" (for example "0.02 0.5 0.5 0.5 0"). A disk
that never answers cannot stand in for one here: the thread of the program
inside the file system call keeps its process from ending until it returns.
Mounting needs root and /dev/fuse; `available()` says whether it can run."""

import errno
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

SYSTEM_PYTHON = "/usr/bin/python3"


def available():
    """Why the slow disk cannot run here, or None."""
    if os.geteuid() != 0:
        return "not root"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if not shutil.which("fusermount"):
        return "no fusermount (Debian's fuse)"
    probe = subprocess.run([SYSTEM_PYTHON, "-c", "import fusepy"], capture_output=True)
    if probe.returncode != 0:
        return "no fusepy for /usr/bin/python3 (Debian's python3-fusepy)"
    return None


class SlowDisk:
    """Mounts the slow passthrough of `backing` on `mountpoint` for the time
    of a `with` block; `set(...)` changes the sleeps."""

    def __init__(self, backing, mountpoint):
        self.backing, self.mountpoint = Path(backing), Path(mountpoint)
        self.control = self.mountpoint.parent / (self.mountpoint.name + ".control")
        self.process = None

    def set(self, write=0.0, flush=0.0, rename=0.0, unlink=0.0, read=0.0):
        self.control.write_text(f"{write} {flush} {rename} {unlink} {read}")

    def __enter__(self):
        self.backing.mkdir(parents=True, exist_ok=True)
        self.mountpoint.mkdir(parents=True, exist_ok=True)
        self.set()
        self.process = subprocess.Popen([SYSTEM_PYTHON, __file__, str(self.backing),
                                         str(self.mountpoint), str(self.control)],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.ismount(self.mountpoint):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the slow disk did not mount")
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        self.set()
        subprocess.run(["fusermount", "-u", "-z", str(self.mountpoint)], check=False,
                       capture_output=True)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.control.unlink(missing_ok=True)


def serve(backing, mountpoint, control):
    from fusepy import FUSE, FuseOSError, Operations

    def sleeps():
        try:
            numbers = [float(w) for w in Path(control).read_text().split()]
        except (OSError, ValueError):
            numbers = []
        return (numbers + [0.0] * 5)[:5]

    class Passthrough(Operations):
        def __init__(self):
            self.writing = set()

        def real(self, path):
            return os.path.join(backing, path.lstrip("/"))

        def getattr(self, path, fh=None):
            try:
                st = os.lstat(self.real(path))
            except OSError as error:
                raise FuseOSError(error.errno)
            return {key: getattr(st, key) for key in
                    ("st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink",
                     "st_size", "st_uid")}

        def readdir(self, path, fh):
            return [".", ".."] + os.listdir(self.real(path))

        def access(self, path, mode):
            if not os.access(self.real(path), mode):
                raise FuseOSError(errno.EACCES)

        def chmod(self, path, mode):
            os.chmod(self.real(path), mode)

        def chown(self, path, uid, gid):
            os.chown(self.real(path), uid, gid)

        def utimens(self, path, times=None):
            os.utime(self.real(path), times)

        def mkdir(self, path, mode):
            os.mkdir(self.real(path), mode)

        def rmdir(self, path):
            os.rmdir(self.real(path))

        def statfs(self, path):
            st = os.statvfs(self.real(path))
            return {key: getattr(st, key) for key in
                    ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
                     "f_files", "f_flag", "f_frsize", "f_namemax")}

        def unlink(self, path):
            time.sleep(sleeps()[3])
            os.unlink(self.real(path))

        def rename(self, old, new):
            time.sleep(sleeps()[2])
            os.rename(self.real(old), self.real(new))

        def open(self, path, flags):
            fh = os.open(self.real(path), flags)
            if flags & (os.O_WRONLY | os.O_RDWR):
                self.writing.add(fh)
            return fh

        def create(self, path, mode, fi=None):
            fh = os.open(self.real(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)
            self.writing.add(fh)
            return fh

        def read(self, path, length, offset, fh):
            time.sleep(sleeps()[4])
            os.lseek(fh, offset, os.SEEK_SET)
            return os.read(fh, length)

        def write(self, path, data, offset, fh):
            time.sleep(sleeps()[0])
            os.lseek(fh, offset, os.SEEK_SET)
            return os.write(fh, data)

        def truncate(self, path, length, fh=None):
            with open(self.real(path), "r+b") as f:
                f.truncate(length)

        def flush(self, path, fh):
            if fh in self.writing:
                time.sleep(sleeps()[1])
            return 0

        def release(self, path, fh):
            self.writing.discard(fh)
            os.close(fh)
            return 0

        def fsync(self, path, datasync, fh):
            return 0

    FUSE(Passthrough(), mountpoint, foreground=True, nothreads=False, allow_other=True)


if __name__ == "__main__":
    serve(*sys.argv[1:4])
