#!/usr/bin/env python3
"""Runs every example of the programs' commands that the README, docs/ and the man pages show.

An example is a line of a fenced block (or of a man page's EXAMPLES) that starts with
tarvik-decode, tarvik-decoder or tarvik-make-pass. Each document's examples run in order in a
folder of their own that holds the files they name (the sample pass under the names the examples
give it). Where an example reaches outside (a KISS server, a serial TNC, a telemetry server, a
port to serve on, a system folder) it is pointed at a stand-in this check starts on the loopback
address, a pseudo-terminal or the folder; a live run or a server is ended by SIGINT after a few
seconds, as a user ends it, and the window saves a picture of what it shows and ends. Every example must end with status 0. Build steps (run.sh,
scripts/, cmake, apt) are not examples of the programs: test.sh and CI run those.
"""
import argparse
import glob
import http.server
import os
import pty
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading

PROGRAMS = ("tarvik-decode", "tarvik-decoder", "tarvik-make-pass")


def fenced_lines(path):
    lines, inside = [], False
    for line in open(path, encoding="utf-8"):
        if line.startswith("```"):
            inside = not inside
            continue
        if inside:
            lines.append(line.rstrip("\n"))
    return lines


def man_lines(path):
    text = open(path, encoding="utf-8").read()
    start = text.find(".SH EXAMPLES")
    if start < 0:
        return []
    part = text[start:text.find("\n.SH ", start + 1)]
    lines = []
    for block in re.findall(r"\.nf\n(.*?)\n\.fi", part, re.S):
        lines += [line.replace("\\-", "-").replace("\\\\", "\\") for line in block.split("\n")]
    return lines


def examples(lines):
    """The program commands among lines, continuation lines joined, comments dropped."""
    commands, pending = [], ""
    for line in lines:
        line = pending + line.strip()
        pending = ""
        if line.endswith("\\"):
            pending = line[:-1] + " "
            continue
        command = re.sub(r"\s+#.*$", "", line).strip()
        if command.startswith("sudo "):
            command = command[5:]
        if any(command.startswith(p + " ") or command == p for p in PROGRAMS):
            commands.append(command)
    return commands


class KissServer:
    """Sends a capture's bytes to each connection, then closes it."""

    def __init__(self, data):
        self.data = data
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(8)
        self.port = self.socket.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            try:
                connection.sendall(self.data)
            finally:
                connection.close()


class TelemetryServer(http.server.ThreadingHTTPServer):
    """Takes every forwarded frame (201) and lists no frames to fetch."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.reply(200, b"[]")

            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length", 0)))
                self.reply(201, b"{}")

            def reply(self, status, body):
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/api/telemetry/" % self.server_address[1]


def prepare(folder, samples):
    """The files the examples name, made from the sample pass."""
    kss = os.path.join(samples, "tarvik_pass.kss")
    satnogs = os.path.join(samples, "tarvik_pass_satnogs.csv")
    fs = os.path.join(samples, "tarvik_pass_fs1.csv")
    shutil.copytree(samples, os.path.join(folder, "samples"))
    for name in ("pass.kss", "pass1.kss", "pass2.kss", "my_pass.kss", "captures/a.kss", "captures/b.kss"):
        os.makedirs(os.path.dirname(os.path.join(folder, name)) or folder, exist_ok=True)
        shutil.copy(kss, os.path.join(folder, name))
    for name in ("log.csv", "k1abc.csv"):
        shutil.copy(satnogs, os.path.join(folder, name))
    shutil.copy(fs, os.path.join(folder, "pass_fs.csv"))
    os.makedirs(os.path.join(folder, "var/lib/tarvik"), exist_ok=True)
    os.makedirs(os.path.join(folder, "var/www/html"), exist_ok=True)
    os.makedirs(os.path.join(folder, "home"), exist_ok=True)
    with open(os.path.join(folder, "home/.satnogs-token"), "w") as token:
        token.write("0123456789abcdef0123456789abcdef01234567\n")
    os.chmod(os.path.join(folder, "home/.satnogs-token"), 0o600)


def rewrite(command, folder, samples, kiss, telemetry, serial):
    """The example pointed at the stand-ins; whether it runs until stopped."""
    command = command.replace("@SAMPLES_DIR@", os.path.join(folder, "samples"))
    command = command.replace("~/", os.path.join(folder, "home") + "/")
    command = re.sub(r"(?<![\w.])/(var/lib/tarvik|var/www/html)/", folder + r"/\1/", command)
    command = re.sub(r"--kiss-tcp \S+", "--kiss-tcp 127.0.0.1:%d" % kiss.port, command)
    command = re.sub(r"--kiss-serial [^\s:]+(:\d+)?", "--kiss-serial %s:9600" % serial, command)
    command = re.sub(r"--submit \S+", "--submit " + telemetry.url, command)
    command = re.sub(r"--url \S+", "--url " + telemetry.url, command)
    if "--fetch" in command and "--url" not in command:
        command += " --url " + telemetry.url
    command = re.sub(r"--serve \S+", "--serve 127.0.0.1:0", command)
    runs_until_stopped = any(o in command for o in ("--kiss-tcp", "--kiss-serial", "--serve")) and \
        "--exit-on-close" not in command
    if command.startswith("tarvik-decoder"):
        # The window shows the example's files, saves what it shows and ends: it has been opened.
        command += " --screenshot " + os.path.join(folder, "window.png")
        runs_until_stopped = False
    return command, runs_until_stopped


def run(command, folder, env, until_stopped):
    process = subprocess.Popen(["bash", "-c", command], cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        # Long enough for a sanitizer build to be up and listening for the signal.
        out, err = process.communicate(timeout=8 if until_stopped else 120)
    except subprocess.TimeoutExpired:
        # As Ctrl+C ends the program; the rest of a pipeline (tee) then ends at the end of its input.
        subprocess.run(["pkill", "-INT", "-x", "-g", str(process.pid), "tarvik-decode"])
        try:
            out, err = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()
            return 124, out, err
    return process.returncode, out, err


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--bin", required=True, help="the folder of the built programs")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    args.bin, args.work, args.source = (os.path.abspath(p) for p in (args.bin, args.work, args.source))
    documents = [os.path.join(args.source, "README.md")] + sorted(glob.glob(os.path.join(args.source, "docs/*.md")))
    samples = os.path.join(args.source, "samples")
    kiss = KissServer(open(os.path.join(samples, "tarvik_pass.kss"), "rb").read())
    telemetry = TelemetryServer()
    master, slave = pty.openpty()
    serial = os.ttyname(slave)
    shutil.rmtree(args.work, ignore_errors=True)
    failures, count = [], 0
    for document in documents + sorted(glob.glob(os.path.join(args.source, "dist/*.1"))):
        lines = man_lines(document) if document.endswith(".1") else fenced_lines(document)
        commands = examples(lines)
        if not commands:
            continue
        folder = os.path.join(args.work, os.path.basename(document))
        os.makedirs(folder)
        prepare(folder, samples)
        env = dict(os.environ, PATH=args.bin + os.pathsep + os.environ["PATH"], HOME=os.path.join(folder, "home"),
                   XDG_CONFIG_HOME=os.path.join(folder, "home/.config"),
                   XDG_DATA_HOME=os.path.join(folder, "home/.local/share"),
                   XDG_CACHE_HOME=os.path.join(folder, "home/.cache"), QT_QPA_PLATFORM="offscreen")
        # The examples that read an archive find one, as a station that has been adding has.
        for archive in ("archive.sqlite", "var/lib/tarvik/archive.sqlite"):
            subprocess.run(["tarvik-decode", "--quiet", "--archive", archive, "--callsign", "OH2TRK", "pass.kss"],
                           cwd=folder, env=env, check=True, stdout=subprocess.DEVNULL)
        for example in commands:
            command, until_stopped = rewrite(example, folder, samples, kiss, telemetry, serial)
            os.write(master, open(os.path.join(samples, "tarvik_pass.kss"), "rb").read()[:4096])
            if os.path.exists(os.path.join(folder, "window.png")):
                os.remove(os.path.join(folder, "window.png"))
            status, out, err = run(command, folder, env, until_stopped)
            if status == 0 and example.startswith("tarvik-decoder") and not os.path.exists(os.path.join(folder, "window.png")):
                status, err = 1, b"the window saved no picture of what it showed\n"
            count += 1
            verdict = "ok" if status == 0 else "FAILED (status %d)" % status
            print("%s: %s: %s" % (os.path.relpath(document, args.source), example, verdict))
            if status != 0:
                failures.append(example)
                sys.stdout.write(err.decode(errors="replace")[-2000:])
    print("%d examples run, %d failed" % (count, len(failures)))
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
