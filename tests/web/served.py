"""Starts the server under test on 127.0.0.1 and stops it again.

The server is any command that prints "kvpay serve: listening on
http://HOST:PORT" as its first line on stderr once it accepts connections.
"""
import re
import subprocess
import threading

_LISTENING = re.compile(r"kvpay serve: listening on (http://[^\s]+)")


class Served:
    def __init__(self, command, timeout=120):
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.url = None
        ready = threading.Event()
        first = []

        def read_first_line():
            first.append(self.process.stderr.readline())
            ready.set()
            # Keep draining stderr so the server never blocks on a full pipe.
            for _ in self.process.stderr:
                pass

        threading.Thread(target=read_first_line, daemon=True).start()
        if not ready.wait(timeout):
            self.stop()
            raise RuntimeError(f"{command[0]} wrote no first line within {timeout} s")
        match = _LISTENING.match(first[0])
        if not match:
            self.stop()
            raise RuntimeError(f"unexpected first line from {command[0]}: {first[0]!r}")
        self.url = match.group(1)
        if not self.url.startswith(("http://127.0.0.1:", "http://localhost:")):
            self.stop()
            raise RuntimeError(f"the server listens on {self.url}, not on loopback")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(120)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
