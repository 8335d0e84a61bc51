#!/usr/bin/python3
"""Prints the text a screen reader reads of a program from the accessibility
bus (python3-pyatspi): the labels of each alert (message box) of the
application named on the command line, one a line; with --window, the
labels of its other windows instead (the main window's status line among
them). Status 1 when there is no such window or it holds no label."""

import sys

import pyatspi


def labels(accessible, found):
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_LABEL and child.name:
            found.append(child.name)
        labels(child, found)


def main():
    alerts = True
    arguments = sys.argv[1:]
    if arguments and arguments[0] == '--window':
        alerts = False
        arguments = arguments[1:]
    application = arguments[0]
    desktop = pyatspi.Registry.getDesktop(0)
    texts = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != application:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None and (window.getRole() == pyatspi.ROLE_ALERT) == alerts:
                labels(window, texts)
    if not texts:
        return 1
    sys.stdout.write('\n'.join(texts) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
