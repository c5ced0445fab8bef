#!/usr/bin/env python3
"""An outside client against vantor-sim --direct, as a firmware engineer's script would be: pyserial
on the RFC 2217 port, the loader started by the entry sequence on DTR (reset) and RTS (TEST) through
TI's reference interface (DTR asserted: reset high; RTS asserted: TEST low), a block
written and read back, the rate changed with the loader's change baud rate command (a sync at the
old rate is not understood), an 8N1 port that hears no acknowledge from the loader's 8E1, and the
plain reset that runs the program. The dump vantor-sim writes on exit must hold the block.

    pyserial_direct_wiring.py VANTOR_SIM
"""
import sys

import serial

from pyserial_client import ENTRY, PLAIN_RESET, against_simulator, fail, lines

SYNC, ACK, NAK = 0x80, 0x90, 0xA0
PASSWORD, WRITE, READ, CHANGE_BAUD_RATE = 0x10, 0x12, 0x14, 0x20
BLOCK_ADDRESS = 0x1100
BLOCK = bytes([0x3C, 0x80, 0xA0, 0x90, 0xFF, 0x0D, 0x0A, 0x11])


def checksum(data):
    low = high = 0
    for i, byte in enumerate(data):
        if i % 2 == 0:
            low ^= byte
        else:
            high ^= byte
    return bytes([low ^ 0xFF, high ^ 0xFF])


def frame(sequence, command, address, length, data=b""):
    size = len(data) + 4
    head = bytes([0x80 | (sequence & 0x0F), command, size, size,
                  address & 0xFF, address >> 8, length & 0xFF, length >> 8])
    return head + data + checksum(head + data)


class Loader:
    def __init__(self, port):
        self.port = port
        self.sequence = 0

    def sync(self):
        self.port.write(bytes([SYNC]))
        return self.port.read(1)

    def command(self, command, address, length, data=b"", answer=1):
        if self.sync() != bytes([ACK]):
            fail("no acknowledge to the sync before command %02X" % command)
        self.port.write(frame(self.sequence, command, address, length, data))
        self.sequence += 1
        return self.port.read(answer)

    def read(self, address, count):
        answer = self.command(READ, address, count, answer=count + 6)
        if len(answer) != count + 6 or answer[0] != 0x80 or checksum(answer[:-2]) != answer[-2:]:
            fail("malformed read answer %s" % answer.hex(" "))
        return answer[4:-2]


def main():
    against_simulator(sys.argv[1], "F169", run, 38400, BLOCK_ADDRESS, BLOCK, 4)


def run(url):
    port = serial.serial_for_url(url, baudrate=9600, parity=serial.PARITY_EVEN, timeout=2)
    loader = Loader(port)
    # Opening asserts both lines: reset high, TEST low; the target runs its program and hears nothing.
    port.timeout = 0.5
    if loader.sync() != b"":
        fail("a sync was answered before the entry sequence")
    port.timeout = 2

    lines(port, ENTRY)
    if loader.command(PASSWORD, 0xFFE0, 32, bytes([0xFF] * 32)) != bytes([ACK]):
        fail("the erased device's password was refused")
    if loader.command(WRITE, BLOCK_ADDRESS, len(BLOCK), BLOCK) != bytes([ACK]):
        fail("the write was refused")
    if loader.read(BLOCK_ADDRESS, len(BLOCK)) != BLOCK:
        fail("the block did not read back")

    # D3 = 2 selects 38400; the acknowledge still comes at 9600, then both sides change.
    if loader.command(CHANGE_BAUD_RATE, 0x8E87, 2) != bytes([ACK]):
        fail("the change baud rate command was refused")
    port.timeout = 0.5
    if loader.sync() != b"":
        fail("the loader at 38400 baud answered a sync sent at 9600")
    port.timeout = 2
    port.baudrate = 38400
    if loader.read(BLOCK_ADDRESS, len(BLOCK)) != BLOCK:
        fail("the block did not read back at 38400 baud")
    # The loader keeps 8E1: its acknowledge (parity bit 0) is a framing error to an 8N1 port.
    port.parity = serial.PARITY_NONE
    port.timeout = 0.5
    if loader.sync() != b"":
        fail("an 8N1 port heard the acknowledge of an 8E1 loader")

    lines(port, PLAIN_RESET)
    port.timeout = 0.5
    if loader.sync() != b"":
        fail("a sync was answered after the plain reset, which runs the program")
    port.close()


if __name__ == "__main__":
    main()
