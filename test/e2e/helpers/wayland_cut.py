"""A Wayland compositor that dies at a chosen moment, for clients started against it.

Listens on a socket of its own and relays every connection to a real compositor's socket, both
ways, file descriptors included. On connection number CONNECTION (counted from 1 in the order
they came) it counts the client's requests; once it has passed on request number REQUESTS, it
goes away at once as a killed compositor does: every connection closed, its socket gone, so that
a new connection is refused. REQUESTS 0 never cuts: the proxy relays until it is ended (SIGTERM)
and then writes how many requests each connection sent, one number a line, to COUNTS.

Usage: python3 wayland_cut.py LISTEN_PATH COMPOSITOR_PATH CONNECTION REQUESTS COUNTS [MODE]
"""
import array
import os
import signal
import socket
import struct
import sys
import threading

listen_path, target_path = sys.argv[1], sys.argv[2]
cut_connection, cut_request = int(sys.argv[3]), int(sys.argv[4])
counts_path = sys.argv[5]
freeze = len(sys.argv) > 6 and sys.argv[6] == "freeze"
frozen = threading.Event()

# Wayland passes at most 28 descriptors with one message.
ANCILLARY = socket.CMSG_SPACE(28 * array.array("i").itemsize)
counts = []
held = []
lock = threading.Lock()


def go_away():
    # A killed compositor: the socket's name and every connection gone at once.
    try:
        os.unlink(listen_path)
    except OSError:
        pass
    os._exit(0)


def hold():
    # Frozen: nothing more passes, in either direction, and nothing is closed.
    threading.Event().wait()


def descriptors(ancillary):
    fds = array.array("i")
    for level, kind, data in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            fds.frombytes(data[: len(data) - len(data) % fds.itemsize])
    return list(fds)


def send(to, data, fds):
    ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))] if fds else []
    sent = to.sendmsg([data], ancillary)
    if sent < len(data):
        to.sendall(data[sent:])
    for fd in fds:
        os.close(fd)


def relay(source, to, index, counting):
    pending = b""
    while True:
        try:
            data, ancillary, _, _ = source.recvmsg(65536, ANCILLARY)
        except OSError:
            data, ancillary = b"", []
        fds = descriptors(ancillary)
        if frozen.is_set():
            hold()
        if not data:
            for fd in fds:
                os.close(fd)
            for end in (source, to):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            return
        if counting:
            # Requests are whole messages: an 8-byte header whose second word holds the size.
            pending += data
            passed = 0
            while len(pending) - passed >= 8:
                size = struct.unpack_from("<I", pending, passed + 4)[0] >> 16
                if size < 8 or len(pending) - passed < size:
                    break
                passed += size
                with lock:
                    counts[index] += 1
                    reached = index + 1 == cut_connection and counts[index] == cut_request
                if reached:
                    # This request goes through; nothing after it.
                    through = len(data) - (len(pending) - passed)
                    send(to, data[:through], fds)
                    if not freeze:
                        go_away()
                    frozen.set()
                    write_counts()
                    hold()
            pending = pending[passed:]
        try:
            send(to, data, fds)
        except OSError:
            return


def serve():
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(listen_path)
    listener.listen(16)
    while True:
        client, _ = listener.accept()
        if frozen.is_set():
            held.append(client)  # taken, never answered
            continue
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(target_path)
        with lock:
            index = len(counts)
            counts.append(0)
        threading.Thread(target=relay, args=(client, server, index, True), daemon=True).start()
        threading.Thread(target=relay, args=(server, client, index, False), daemon=True).start()


def write_counts():
    with lock:
        with open(counts_path + ".part", "w") as out:
            out.write("".join("%d\n" % count for count in counts))
        os.rename(counts_path + ".part", counts_path)


def finish(*_):
    write_counts()
    go_away()


signal.signal(signal.SIGTERM, finish)
serve()
