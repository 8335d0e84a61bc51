#!/usr/bin/python3
"""Prints the text of the message boxes a program shows, as a screen reader
reads them from the accessibility bus (python3-pyatspi): the labels of each
alert of the application named on the command line, one a line. Status 1
when the application shows no alert."""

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
    application = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    texts = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != application:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None and window.getRole() == pyatspi.ROLE_ALERT:
                labels(window, texts)
    if not texts:
        return 1
    sys.stdout.write('\n'.join(texts) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
