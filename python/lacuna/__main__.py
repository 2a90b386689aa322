"""``python3 -m lacuna``: the command line."""
from .cli import entry

entry()
