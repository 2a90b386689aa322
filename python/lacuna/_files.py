"""Writing output files whole or not at all, without replacing what should
be written through.

Each output path is first classified (`plan`):

- ``-`` (or no path) and any path that is the file stdout already goes to
  (``/dev/stdout``, ``/proc/self/fd/1``) are written to stdout;
- an existing target that is not a regular file (a FIFO, a device, a
  terminal, a socket) is opened and written through in place: replacing it
  would destroy the node its reader or its owner relies on;
- anything else is a regular file, reached through any symlinks, and is
  replaced atomically: the bytes go to a temporary file beside it (mode and,
  where allowed, owner copied from the file it replaces), which is synced,
  renamed over the target, and the folder synced.

`commit` writes a whole set of outputs: every temporary file first, then the
streams, then the renames, so that a failure before the renames leaves every
regular target as it was.  Temporary files are removed on any failure and
on SIGTERM, SIGINT and SIGHUP; a process killed with SIGKILL cannot clean
up, and leaves a file named ``.<target>.<random>.lacuna-partial`` beside the
target, which is safe to delete.
"""
import errno
import os
import signal
import stat
import sys
import tempfile

TEMPORARY_SUFFIX = ".lacuna-partial"


class OutputError(Exception):
    """An output that cannot be written; the message names the path given."""


class Target:
    """Where one output goes.

    kind is 'stdout', 'stream' (written through in place) or 'file'
    (replaced atomically); `path` is what the user gave, `label` names it
    in messages (e.g. ``--out result.tsv``), `real` is the resolved path.
    """

    def __init__(self, path, label, kind, real=None):
        self.path, self.label, self.kind, self.real = path, label, kind, real


def _stat(path, follow=True):
    try:
        return os.stat(path) if follow else os.lstat(path)
    except OSError:
        return None


def _stdout_stat():
    if sys.stdout is None:
        return None  # started with fd 1 closed: whatever holds fd 1 now is not stdout
    try:
        return os.fstat(1)
    except OSError:
        return None


def _names_a_descriptor(path):
    """/dev/fd/N, /dev/stdout, /proc/.../fd/N: another process's open file,
    written through whatever it is."""
    absolute = os.path.abspath(path)
    return absolute.startswith(("/dev/fd/", "/dev/stdout", "/dev/stderr", "/proc/"))


def stdout_closed():
    """Whether there is no stdout to write to (started with fd 1 closed)."""
    return _stdout_stat() is None


def _identity(status):
    return ("inode", status.st_dev, status.st_ino)


def classify(path, label):
    """The Target for one path; OutputError if it cannot be written."""
    if path is None or path == "-":
        if stdout_closed():
            raise OutputError("stdout is closed; give --out FILE" if path is None
                              else f"{label}: stdout is closed")
        return Target(path, label, "stdout")
    if path == "":
        raise OutputError(f"{label}: an empty path")
    status = _stat(path)
    out = _stdout_stat()
    if status is not None and out is not None and os.path.samestat(status, out):
        return Target(path, label, "stdout")
    if status is not None and stat.S_ISDIR(status.st_mode):
        raise OutputError(f"{label}: is a folder; give a file name")
    descriptor = _names_a_descriptor(path)
    if status is not None and (descriptor or not stat.S_ISREG(status.st_mode)):
        return Target(path, label, "stream", path if descriptor else os.path.realpath(path))
    if descriptor:
        raise OutputError(f"{label}: no such open file")
    if status is not None and not os.access(path, os.W_OK):
        raise OutputError(f"{label}: the file is read-only")
    real = os.path.realpath(path)  # a dangling link: the file it names is created
    folder = os.path.dirname(real)
    if not os.path.isdir(folder):
        shown = os.path.dirname(path) or folder
        raise OutputError(f"{label}: no folder {shown}")
    if not os.access(folder, os.W_OK | os.X_OK):
        shown = os.path.dirname(path) or "."
        raise OutputError(f"{label}: cannot create files in the folder {shown}")
    return Target(path, label, "file", real)


def plan(outputs):
    """Targets for a list of (path, label): each checked, and no file named
    twice (also through links or other spellings).  Character devices such
    as /dev/null may take several outputs."""
    targets, seen = [], {}
    for path, label in outputs:
        target = classify(path, label)
        if target.kind == "stdout":
            out = _stdout_stat()
            through_device = path not in (None, "-") and stat.S_ISCHR(out.st_mode)
            key = None if through_device else ("stdout",)
        else:
            status = _stat(target.real)
            if status is not None and stat.S_ISCHR(status.st_mode):
                key = None
            else:
                key = _identity(status) if status is not None else ("path", target.real)
        if key is not None:
            if key in seen:
                first = seen[key]
                what = (f"stdout takes {first.label} already" if key == ("stdout",)
                        else f"the same file as {first.label}")
                raise OutputError(f"{label}: {what}; give each output its own file")
            seen[key] = target
        targets.append(target)
    return targets


class _Cleanup:
    """Removes the live temporary files on SIGTERM, SIGINT and SIGHUP while
    it is active, then dies of the signal as it would have."""

    SIGNALS = tuple(getattr(signal, name) for name in ("SIGTERM", "SIGINT", "SIGHUP")
                    if hasattr(signal, name))

    def __init__(self):
        self.temporaries = []
        self.saved = {}

    def __enter__(self):
        try:
            for number in self.SIGNALS:
                if signal.getsignal(number) is not signal.SIG_IGN:
                    self.saved[number] = signal.signal(number, self._handle)
        except ValueError:  # not the main thread: no handlers, cleanup on exceptions only
            self.saved = {}
        return self

    def _handle(self, number, frame):
        self.remove()
        self._restore()
        os.kill(os.getpid(), number)
        raise KeyboardInterrupt  # if the signal is ignored by the saved handler

    def remove(self):
        for name in self.temporaries:
            try:
                os.unlink(name)
            except OSError:
                pass
        self.temporaries = []

    def _restore(self):
        for number, handler in self.saved.items():
            signal.signal(number, handler if handler is not None else signal.SIG_DFL)
        self.saved = {}

    def __exit__(self, kind, value, trace):
        self.remove()
        self._restore()
        return False


def _reason(exc):
    return exc.strerror or str(exc)


def _stage(target, content, cleanup):
    """Write `content` to a synced temporary file beside the target."""
    folder, base = os.path.split(target.real)
    try:
        handle, temporary = tempfile.mkstemp(prefix=f".{base}.", suffix=TEMPORARY_SUFFIX,
                                             dir=folder)
    except OSError as exc:
        raise OutputError(f"{target.label}: cannot write: {_reason(exc)}") from None
    cleanup.temporaries.append(temporary)
    try:
        existing = _stat(target.real)
        if existing is not None:
            os.fchmod(handle, stat.S_IMODE(existing.st_mode))
            try:
                os.fchown(handle, existing.st_uid, existing.st_gid)
            except OSError:
                pass  # only root may give a file away; the mode is kept anyway
        else:
            os.fchmod(handle, 0o666 & ~_umask())
        view = memoryview(content)
        while view:
            written = os.write(handle, view)
            view = view[written:]
        os.fsync(handle)
    except OSError as exc:
        raise OutputError(f"{target.label}: cannot write: {_reason(exc)}") from None
    finally:
        os.close(handle)
    return temporary


def _stream(target, content):
    """Write through an existing non-regular target, or to stdout."""
    try:
        if target.kind == "stdout":
            if stdout_closed():
                raise OSError(errno.EBADF, "stdout is closed")
            stream = sys.stdout
            binary = getattr(stream, "buffer", None)
            if binary is not None:
                stream.flush()
                binary.write(content)
                binary.flush()
            else:
                stream.write(content.decode("utf-8", "replace"))
                stream.flush()
        else:
            # No O_TRUNC or O_CREAT: the node exists and is not a regular file,
            # or it is a descriptor's file, which is appended to as a shell would.
            flags = os.O_WRONLY | (os.O_APPEND if _names_a_descriptor(target.path) else 0)
            handle = os.open(target.real, flags)
            try:
                view = memoryview(content)
                while view:
                    view = view[os.write(handle, view):]
            finally:
                os.close(handle)
    except BrokenPipeError:
        raise
    except OSError as exc:
        where = "stdout" if target.kind == "stdout" and target.path in (None, "-") \
            else target.label
        raise OutputError(f"{where}: cannot write: {_reason(exc)}") from None


def commit(items):
    """Write every (Target, bytes) of `items`: regular files to synced
    temporaries, then the streams, then all renames and folder syncs.  On a
    failure no temporary is left, and no regular target has been replaced
    unless the failure came after its rename."""
    with _Cleanup() as cleanup:
        staged = [(target, _stage(target, content, cleanup))
                  for target, content in items if target.kind == "file"]
        for target, content in items:
            if target.kind != "file":
                _stream(target, content)
        folders = set()
        for target, temporary in staged:
            try:
                os.replace(temporary, target.real)
            except OSError as exc:
                raise OutputError(f"{target.label}: cannot write: {_reason(exc)}") from None
            cleanup.temporaries.remove(temporary)
            folders.add(os.path.dirname(target.real))
        for folder in folders:
            _sync_folder(folder)


def _sync_folder(folder):
    try:
        handle = os.open(folder, os.O_RDONLY | getattr(os, "O_DIRECTORY", 0))
    except OSError:
        return
    try:
        os.fsync(handle)
    except OSError:
        pass  # some file systems cannot sync a folder; the rename stands
    finally:
        os.close(handle)


def write_atomically(path, write):
    """Call `write(file_object)` into memory, then write the bytes to `path`
    as `commit` does: through in place for a FIFO, device or terminal,
    atomically for a regular file (following symlinks).  OSError on failure,
    `path` then left as it was."""
    import io
    buffer = io.BytesIO()
    write(buffer)
    try:
        commit([(classify(os.fspath(path), os.fspath(path)), buffer.getvalue())])
    except OutputError as exc:
        raise OSError(str(exc)) from None


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask
