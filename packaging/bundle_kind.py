#!/usr/bin/env python3
"""Sets or checks the package-kind mark in a built program.

The program carries 27 bytes, "__SASH_BUNDLE_TYPE_VAR_" and four bytes of kind, which it answers as
its bundle type. A package builder overwrites the kind in its own copy of the program; the build's
program is never changed.

  bundle_kind.py set <program> <kind>     the copy's mark becomes <kind>
  bundle_kind.py check <program> <kind>   fails unless the mark names <kind>

The mark must be found exactly once; anything else is an error, since a program with two marks (or
none) would answer a kind nobody chose.
"""
import os
import sys

PREFIX = b"__SASH_BUNDLE_TYPE_VAR_"
KINDS = {"deb": b"_DEB", "rpm": b"_RPM", "appimage": b"_APP", "msi": b"_MSI", "nsis": b"NSS_"}
FIELD = len(PREFIX) + 4  # 27


def find_mark(data, program):
    at = data.find(PREFIX)
    if at < 0:
        raise SystemExit(f"bundle_kind: {program} has no package-kind mark")
    if data.find(PREFIX, at + 1) >= 0:
        raise SystemExit(f"bundle_kind: {program} has the package-kind mark more than once")
    if at + FIELD > len(data) or data[at + len(PREFIX):at + FIELD] not in KINDS.values():
        raise SystemExit(f"bundle_kind: {program} has a package-kind mark with an unknown kind")
    return at


def main(argv):
    if len(argv) != 4 or argv[1] not in ("set", "check") or argv[3] not in KINDS:
        raise SystemExit("usage: bundle_kind.py set|check <program> " + "|".join(KINDS))
    action, program, kind = argv[1:]
    with open(program, "rb") as f:
        data = f.read()
    at = find_mark(data, program)
    field = data[at + len(PREFIX):at + FIELD]
    if action == "check":
        if field != KINDS[kind]:
            name = next(k for k, v in KINDS.items() if v == field)
            raise SystemExit(f"bundle_kind: {program} is marked {name}, not {kind}")
        return
    # Written in place through a descriptor of its own: a hard link to the build's file would be
    # changed too, so the copy must be a file of its own.
    if os.stat(program).st_nlink != 1:
        raise SystemExit(f"bundle_kind: {program} has other names (hard links); refusing to change it")
    with open(program, "r+b") as f:
        f.seek(at + len(PREFIX))
        f.write(KINDS[kind])
    print(f"bundle_kind: {program} marked {kind}")


if __name__ == "__main__":
    main(sys.argv)
