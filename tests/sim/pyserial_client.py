"""What the pyserial clients of vantor-sim --direct share: vantor-sim started on an RFC 2217 port
with a trace and a memory dump, the reset and TEST lines set through TI's reference interface
(DTR asserted: reset high; RTS asserted: TEST low), and the checks on the trace and the dump once
vantor-sim has ended."""
import os
import signal
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def lines(port, steps):
    """Sets DTR ("D") and RTS ("R"): "+" asserts (pyserial's True), "-" releases."""
    for step in steps.split():
        asserted = step[1] == "+"
        if step[0] == "D":
            port.dtr = asserted
        else:
            port.rts = asserted


# Reset low (DTR released), TEST rises twice (RTS released), reset rises while TEST is high, then
# TEST falls: the entry sequence of both kinds of loader (for the packet loaders SLAU550 section
# 3.3's figure) through TI's interface.
ENTRY = "D- R- R+ R- D+ R+"
PLAIN_RESET = "R+ D- D+"


def against_simulator(simulator, device, run, baud, block_address, block, address_digits):
    """Runs run(url) against vantor-sim serving device; run starts the loader with ENTRY, changes
    the line to baud and ends with PLAIN_RESET. Then vantor-sim must end cleanly, its trace show
    those three, and its dump hold block at block_address."""
    traced = ("bootloader (entry sequence on RST and TEST)", "line %d 8E1" % baud,
              "application (reset released without the entry sequence)")
    with tempfile.TemporaryDirectory(prefix="vantor-pyserial-") as scratch:
        dump = os.path.join(scratch, "memory.bin")
        trace = open(os.path.join(scratch, "trace.log"), "w+")
        sim = subprocess.Popen([simulator, "--direct", "--rfc2217", "0", "--device", device, "-v",
                                "--dump", dump], stdout=subprocess.PIPE, stderr=trace, text=True)
        try:
            url = sim.stdout.readline().strip()
            if not url.startswith("rfc2217://"):
                fail("vantor-sim printed %r" % url)
            run(url)
        finally:
            sim.send_signal(signal.SIGTERM)
            status = sim.wait(timeout=30)
        if status != 0:
            fail("vantor-sim ended with %d" % status)
        trace.seek(0)
        text = trace.read()
        for expected in traced:
            if expected not in text:
                fail("the trace lacks %r:\n%s" % (expected, text[-4000:]))
        with open(dump, "rb") as memory:
            memory.seek(block_address)
            if memory.read(len(block)) != block:
                fail("the dump does not hold the block at %0*X" % (address_digits, block_address))
    print("ok")
