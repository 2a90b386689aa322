"""The one-machine functions the chunk tasks call."""
import lacuna

from . import _standin

# TEMPORARY: the stand-in serves until lacuna.assign & co. are merged; then this
# line becomes `one = lacuna` and _standin.py goes.
one = lacuna if hasattr(lacuna, "assign") else _standin
