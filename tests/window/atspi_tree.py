# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the accessibility tree that one application exports over AT-SPI, as a screen reader reads it: one object
a line, "role|name".

Usage: /usr/bin/python3 atspi_tree.py APPLICATION_NAME
"""
import sys

import pyatspi


def walk(obj, depth):
    if depth > 64:
        return
    print(f"{obj.getRoleName()}|{obj.name}")
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


def main():
    wanted = sys.argv[1]
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == wanted:
            walk(app, 0)
            return 0
    print(f"no application named {wanted} on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
