#!/usr/bin/env python3
"""A controller of inputsynth in Python, standard library only.

Starts the program, waits for its "ready" line, drives a short session (a move, a
double click, typed text, a shortcut), pairs every "chk" with its "status" in order,
then ends the program cleanly: closes its standard input, waits, checks exit 0.

    python3 examples/controller.py [PROGRAM [OPTION...]]

PROGRAM defaults to inputsynth; try build/inputsynth-sim --trace - to see the events.
"""

import collections
import concurrent.futures
import json
import subprocess
import sys
import threading

# macOS virtual key codes (docs/protocol.md, Key codes).
KEY_COMMAND = 55
KEY_A = 0


class InputSynth:
    """One running inputsynth: commands out, replies in, one reader thread."""

    def __init__(self, argv):
        # Standard error is left to the terminal: a pipe that nobody reads would fill
        # up under --log and stall the program.
        self.process = subprocess.Popen(
            argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding="utf-8",
            bufsize=1)
        first = self.process.stdout.readline()
        if not first:
            status = self.process.wait(timeout=30)
            raise RuntimeError(f'{argv[0]} ended before "ready" (exit status {status})')
        try:
            ready = json.loads(first)
        except ValueError:
            ready = None
        if not isinstance(ready, dict) or ready.get("t") != "ready":
            raise RuntimeError(f'{argv[0]} did not start with "ready": {first.strip()}')
        self.accessibility = ready["accessibility"]
        # The n-th "status" answers the n-th "chk": a queue of futures, oldest first.
        self.pending = collections.deque()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read_replies, daemon=True)
        self.reader.start()

    def _read_replies(self):
        for line in self.process.stdout:
            reply = json.loads(line)
            if reply.get("t") == "status":
                with self.lock:
                    future = self.pending.popleft()
                future.set_result(reply["accessibility"])
        with self.lock:
            for future in self.pending:
                future.set_exception(EOFError("the program ended before answering"))

    def send(self, **command):
        self.process.stdin.write(json.dumps(command, ensure_ascii=False) + "\n")

    def check(self):
        """Asks again; the future holds the answer once the "status" comes."""
        future = concurrent.futures.Future()
        with self.lock:
            self.pending.append(future)
            self.send(t="chk")
        self.process.stdin.flush()
        return future

    def move(self, x, y):
        self.send(t="mv", x=x, y=y)

    def click(self, button=0, count=1):
        for _ in range(count):
            self.send(t="md", b=button)
            self.send(t="mu", b=button)

    def type(self, text):
        self.send(t="txt", s=text)

    def shortcut(self, modifier, key):
        self.send(t="kd", k=modifier)
        self.send(t="kd", k=key)
        self.send(t="ku", k=key)
        self.send(t="ku", k=modifier)

    def close(self):
        """Ends the input: the program releases what it holds and exits."""
        self.process.stdin.close()
        status = self.process.wait(timeout=30)
        self.reader.join(timeout=30)
        if status != 0:
            raise RuntimeError(f"exit status {status}")


def main():
    argv = sys.argv[1:] or ["inputsynth"]
    synth = InputSynth(argv)
    print(f"ready: accessibility {str(synth.accessibility).lower()}")
    checks = []
    synth.move(512, 384)
    checks.append(("after the move", synth.check()))
    synth.click(count=2)
    checks.append(("after the double click", synth.check()))
    synth.type("Grüße, мир € 👍")
    synth.shortcut(KEY_COMMAND, KEY_A)
    checks.append(("after the text and the shortcut", synth.check()))
    for label, future in checks:
        print(f"chk {label}: accessibility {str(future.result(timeout=30)).lower()}")
    synth.close()
    print("ended: exit status 0")


if __name__ == "__main__":
    try:
        main()
    except (OSError, RuntimeError, EOFError, subprocess.TimeoutExpired) as error:
        sys.exit(f"controller: {error}")
