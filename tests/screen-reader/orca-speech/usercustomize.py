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
