# Orca keeps each phrase it would speak in its "speech" log ("SPEECH OUTPUT: '...'"), also with speech off.
# Python imports this module at start when it is on the module path: the log goes to standard error as well,
# a line a phrase as Orca says it, without the debug log, which slows Orca down many times over.
import logging
import sys

_handler = logging.StreamHandler(sys.stderr)
_handler.setFormatter(logging.Formatter("%(message)s"))
_speech = logging.getLogger("speech")
_speech.addHandler(_handler)
_speech.setLevel(logging.INFO)

# Orca takes an object for gone when the app answers a question about it later than the accessibility
# library's 0.8 s, and drops what the app tells of it. On a machine kept busy by other builds an answer can
# take longer; Orca waits for it here as it would on an idle desktop.
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

Atspi.set_timeout(30000, 30000)
