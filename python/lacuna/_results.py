"""Small result objects with named fields."""
import numpy as np


class Result:
    """Base of the result objects: named fields and a short repr."""

    _fields = ()

    def __init__(self, **fields):
        for name in self._fields:
            setattr(self, name, fields.pop(name, None))
        if fields:
            raise TypeError(f"unexpected fields {sorted(fields)}")

    def __repr__(self):
        parts = []
        for name in self._fields:
            value = getattr(self, name)
            if isinstance(value, np.ndarray):
                shown = f"array{value.shape}" if value.size > 6 else np.array2string(value, separator=", ")
            elif isinstance(value, list) and len(value) > 6:
                shown = f"[{len(value)} names]"
            else:
                shown = repr(value)
            parts.append(f"{name}={shown}")
        return f"{type(self).__name__}({', '.join(parts)})"
