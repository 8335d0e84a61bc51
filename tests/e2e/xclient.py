#!/usr/bin/python3
"""What a desktop does to a window from outside, with python3-xlib.

  xclient.py close WINDOW    asks WINDOW to close, as a window manager's
                             close button does (a WM_DELETE_WINDOW message)
  xclient.py clipboard [TARGET]
                             prints the CLIPBOARD selection as UTF-8 text, or
                             as TARGET (a MIME type such as image/png) byte
                             for byte; status 1 when no one owns it or it
                             holds nothing of that type
"""

import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event


def close(d, window_id):
    window = d.create_resource_object('window', window_id)
    protocols = d.intern_atom('WM_PROTOCOLS')
    delete = d.intern_atom('WM_DELETE_WINDOW')
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    # A round trip, not just a flush: leaving with the server's replies
    # unread resets the connection, and the server may then drop the
    # message before reading it (seen under load).
    d.sync()
    return 0


def clipboard(d, target_name='UTF8_STRING'):
    selection = d.intern_atom('CLIPBOARD')
    if d.get_selection_owner(selection) == X.NONE:
        return 1
    target = d.intern_atom(target_name)
    prop = d.intern_atom('XCLIENT_SELECTION')
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    window.convert_selection(selection, target, prop, X.CurrentTime)
    while True:
        e = d.next_event()
        if e.type == X.SelectionNotify:
            break
    if e.property == X.NONE:
        return 1
    reply = window.get_full_property(prop, X.AnyPropertyType)
    if reply is None:
        return 1
    if reply.property_type == d.intern_atom('INCR'):
        sys.stderr.write('the selection came in pieces (INCR), not read\n')
        return 1
    value = reply.value
    if isinstance(value, str):
        value = value.encode('utf-8')
    sys.stdout.buffer.write(bytes(value))
    return 0


def main():
    d = display.Display()
    if len(sys.argv) == 3 and sys.argv[1] == 'close':
        return close(d, int(sys.argv[2], 0))
    if len(sys.argv) in (2, 3) and sys.argv[1] == 'clipboard':
        return clipboard(d, *sys.argv[2:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
