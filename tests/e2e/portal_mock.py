'''The desktop portal's Inhibit, for python3-dbusmock (-t): each call returns a request of its
own, whose Close the caller calls to let go. Calls are logged by dbusmock.'''

import dbus

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Inhibit'
SYSTEM_BUS = False

REQUEST = '/org/freedesktop/portal/desktop/request/1_1/ktr'


def load(mock, parameters):
    mock.AddObject(REQUEST, 'org.freedesktop.portal.Request', {}, [('Close', '', '', '')])
    mock.AddMethod(MAIN_IFACE, 'Inhibit', 'sua{sv}', 'o', f'ret = dbus.ObjectPath("{REQUEST}")')
