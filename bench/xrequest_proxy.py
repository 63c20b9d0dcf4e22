"""An X11 protocol proxy that counts the requests its clients send, by name.

It listens as display :LISTEN (a Unix socket in /tmp/.X11-unix) and forwards every connection to
the X server of display :TARGET, byte for byte. It reads the client's side of each conversation
(the setup, then one request after another, BIG-REQUESTS lengths included) and counts each
request by its major opcode; extension requests are named from the QueryExtension replies it sees
on the server's side. Requests that wait for a reply (round trips) are told apart for the core
protocol; XSync is a GetInputFocus.

Only what the measurement needs: no authentication is rewritten (Xvfb without -auth takes any),
and a client that speaks to the server's other byte order is counted just the same.
"""

import os
import socket
import struct
import threading

CORE = {
    1: "CreateWindow", 2: "ChangeWindowAttributes", 3: "GetWindowAttributes", 4: "DestroyWindow",
    5: "DestroySubwindows", 6: "ChangeSaveSet", 7: "ReparentWindow", 8: "MapWindow", 9: "MapSubwindows",
    10: "UnmapWindow", 11: "UnmapSubwindows", 12: "ConfigureWindow", 13: "CirculateWindow", 14: "GetGeometry",
    15: "QueryTree", 16: "InternAtom", 17: "GetAtomName", 18: "ChangeProperty", 19: "DeleteProperty",
    20: "GetProperty", 21: "ListProperties", 22: "SetSelectionOwner", 23: "GetSelectionOwner",
    24: "ConvertSelection", 25: "SendEvent", 26: "GrabPointer", 27: "UngrabPointer", 28: "GrabButton",
    29: "UngrabButton", 30: "ChangeActivePointerGrab", 31: "GrabKeyboard", 32: "UngrabKeyboard", 33: "GrabKey",
    34: "UngrabKey", 35: "AllowEvents", 36: "GrabServer", 37: "UngrabServer", 38: "QueryPointer",
    39: "GetMotionEvents", 40: "TranslateCoordinates", 41: "WarpPointer", 42: "SetInputFocus", 43: "GetInputFocus",
    44: "QueryKeymap", 45: "OpenFont", 46: "CloseFont", 47: "QueryFont", 48: "QueryTextExtents", 49: "ListFonts",
    50: "ListFontsWithInfo", 51: "SetFontPath", 52: "GetFontPath", 53: "CreatePixmap", 54: "FreePixmap",
    55: "CreateGC", 56: "ChangeGC", 57: "CopyGC", 58: "SetDashes", 59: "SetClipRectangles", 60: "FreeGC",
    61: "ClearArea", 62: "CopyArea", 63: "CopyPlane", 64: "PolyPoint", 65: "PolyLine", 66: "PolySegment",
    67: "PolyRectangle", 68: "PolyArc", 69: "FillPoly", 70: "PolyFillRectangle", 71: "PolyFillArc", 72: "PutImage",
    73: "GetImage", 74: "PolyText8", 75: "PolyText16", 76: "ImageText8", 77: "ImageText16", 78: "CreateColormap",
    79: "FreeColormap", 80: "CopyColormapAndFree", 81: "InstallColormap", 82: "UninstallColormap",
    83: "ListInstalledColormaps", 84: "AllocColor", 85: "AllocNamedColor", 86: "AllocColorCells",
    87: "AllocColorPlanes", 88: "FreeColors", 89: "StoreColors", 90: "StoreNamedColor", 91: "QueryColors",
    92: "LookupColor", 93: "CreateCursor", 94: "CreateGlyphCursor", 95: "FreeCursor", 96: "RecolorCursor",
    97: "QueryBestSize", 98: "QueryExtension", 99: "ListExtensions", 100: "ChangeKeyboardMapping",
    101: "GetKeyboardMapping", 102: "ChangeKeyboardControl", 103: "GetKeyboardControl", 104: "Bell",
    105: "ChangePointerControl", 106: "GetPointerControl", 107: "SetScreenSaver", 108: "GetScreenSaver",
    109: "ChangeHosts", 110: "ListHosts", 111: "SetAccessControl", 112: "SetCloseDownMode", 113: "KillClient",
    114: "RotateProperties", 115: "ForceScreenSaver", 116: "SetPointerMapping", 117: "GetPointerMapping",
    118: "SetModifierMapping", 119: "GetModifierMapping", 127: "NoOperation",
}

# Core requests that the server answers with a reply: the client waits for each (a round trip).
WITH_REPLY = {3, 14, 15, 16, 17, 20, 21, 23, 26, 31, 38, 39, 40, 43, 44, 47, 48, 49, 50, 52, 73, 83, 84, 85, 86,
              87, 91, 92, 97, 98, 99, 101, 103, 106, 108, 110, 116, 117, 118, 119}


class Conversation:
    """One client's connection: the request stream parsed as it passes, the replies watched for
    the extensions' opcodes."""

    def __init__(self, proxy, number):
        self.proxy = proxy
        self.number = number
        self.client = b""
        self.server = b""
        self.setup_done = False
        self.server_setup_done = False
        self.endian = "<"
        self.sequence = 0
        self.extension_queries = {}   # sequence -> extension name

    def from_client(self, data):
        self.client += data
        while True:
            if not self.setup_done:
                if len(self.client) < 12:
                    return
                self.endian = "<" if self.client[0:1] == b"l" else ">"
                name_length, data_length = struct.unpack(self.endian + "HH", self.client[6:10])
                size = 12 + (name_length + 3) // 4 * 4 + (data_length + 3) // 4 * 4
                if len(self.client) < size:
                    return
                self.client = self.client[size:]
                self.setup_done = True
                continue
            if len(self.client) < 4:
                return
            opcode = self.client[0]
            length = struct.unpack(self.endian + "H", self.client[2:4])[0]
            header = 4
            if length == 0:   # BIG-REQUESTS: the length follows
                if len(self.client) < 8:
                    return
                length = struct.unpack(self.endian + "I", self.client[4:8])[0]
                header = 8
            size = length * 4
            if size < header or len(self.client) < size:
                return
            request = self.client[:size]
            self.client = self.client[size:]
            self.sequence = (self.sequence + 1) & 0xFFFF
            if opcode == 98:
                name_length = struct.unpack(self.endian + "H", request[4:6])[0]
                self.extension_queries[self.sequence] = request[8:8 + name_length].decode("latin-1")
            self.proxy.count(self.number, opcode, request[1])

    def from_server(self, data):
        self.server += data
        while True:
            if not self.server_setup_done:
                if len(self.server) < 8:
                    return
                extra = struct.unpack(self.endian + "H", self.server[6:8])[0]
                if len(self.server) < 8 + 4 * extra:
                    return
                self.server = self.server[8 + 4 * extra:]
                self.server_setup_done = True
                continue
            if len(self.server) < 32:
                return
            kind = self.server[0] & 0x7F
            size = 32
            if kind == 1 or kind == 35:
                size += 4 * struct.unpack(self.endian + "I", self.server[4:8])[0]
            if len(self.server) < size:
                return
            message = self.server[:size]
            self.server = self.server[size:]
            if kind == 1:
                sequence = struct.unpack(self.endian + "H", message[2:4])[0]
                name = self.extension_queries.pop(sequence, None)
                if name is not None and message[8]:
                    self.proxy.name_extension(message[9], name)


class XRequestProxy:
    def __init__(self, listen_display, target_display):
        self.path = f"/tmp/.X11-unix/X{listen_display}"
        self.target = f"/tmp/.X11-unix/X{target_display}"
        self.lock = threading.Lock()
        self.counts = {}          # (connection, name) -> count
        self.round_trips = {}     # connection -> count
        self.extensions = {}      # major opcode -> name
        self.connections = 0
        if os.path.exists(self.path):
            os.unlink(self.path)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self):
        self.listener.close()
        if os.path.exists(self.path):
            os.unlink(self.path)

    def name_extension(self, opcode, name):
        with self.lock:
            self.extensions[opcode] = name

    def count(self, connection, opcode, minor):
        with self.lock:
            if opcode < 128:
                name = CORE.get(opcode, f"core {opcode}")
                if opcode in WITH_REPLY:
                    self.round_trips[connection] = self.round_trips.get(connection, 0) + 1
            else:
                name = f"{self.extensions.get(opcode, f'extension {opcode}')}:{minor}"
            key = (connection, name)
            self.counts[key] = self.counts.get(key, 0) + 1

    def snapshot(self):
        """(requests by name, total requests, core round trips), over every connection."""
        with self.lock:
            by_name = {}
            for (_, name), n in self.counts.items():
                by_name[name] = by_name.get(name, 0) + n
            return by_name, sum(by_name.values()), sum(self.round_trips.values())

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.target)
            with self.lock:
                self.connections += 1
                conversation = Conversation(self, self.connections)
            threading.Thread(target=self._pump, args=(client, server, conversation.from_client), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, conversation.from_server), daemon=True).start()

    @staticmethod
    def _pump(source, sink, parse):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                parse(data)
                sink.sendall(data)
        except OSError:
            pass
        finally:
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
