"""Writing files whole or not at all."""
import os
import tempfile


def write_atomically(path, write):
    """Call `write(file_object)` on a temporary file beside `path`, then
    rename it over `path`; on any failure `path` is left as it was."""
    directory = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix=".lacuna-", dir=directory)
    try:
        with os.fdopen(handle, "wb") as out:
            write(out)
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask
