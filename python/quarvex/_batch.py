"""The work of one scan task. It lives apart from quarvex.scan, which runs as
__main__, so that worker processes can import what the tasks name."""

import quarvex


def json_lines(paths, defs, user_defs, limit):
    """quarvex-id --json's lines for a list of paths (bytes): one (line, None)
    or (None, message) per path, in order."""
    return quarvex._engine_for(defs, user_defs)._engine.json_lines(paths, limit)
