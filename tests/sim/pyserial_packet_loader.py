#!/usr/bin/env python3
"""An outside client against the packet loader of vantor-sim --direct --device FR2355, as a firmware
engineer's script would be: pyserial on the RFC 2217 port, the loader started by TI's entry sequence
on DTR (reset) and RTS (TEST) through TI's reference interface, TI's own example packets answered
with TI's bytes, a block written, read back and checked with the loader's CRC, the rate changed to
115200 (a packet at 9600 is then not understood), and the plain reset that runs the program. The
dump vantor-sim writes on exit must hold the block.

    pyserial_packet_loader.py VANTOR_SIM
"""
import sys

import serial

from pyserial_client import ENTRY, PLAIN_RESET, against_simulator, fail, lines

RX_DATA_BLOCK, RX_PASSWORD, CRC_CHECK, TX_DATA_BLOCK, TX_VERSION = 0x10, 0x11, 0x16, 0x18, 0x19
CHANGE_BAUD_RATE = 0x52
BLOCK_ADDRESS = 0x8000
BLOCK = bytes([0x3C, 0x80, 0xA0, 0x90, 0xFF, 0x0D, 0x0A, 0x11, 0x00, 0x5C])


def crc16(data):
    """CRC-16-CCITT, seed FFFF, most significant bit first (SLAU319 section 3.6.3)."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def packet(core):
    crc = crc16(core)
    return bytes([0x80, len(core) & 0xFF, len(core) >> 8]) + core + bytes([crc & 0xFF, crc >> 8])


def addressed(command, address, rest=b""):
    return bytes([command, address & 0xFF, (address >> 8) & 0xFF, address >> 16]) + rest


def message(code):
    return b"\x00" + packet(bytes([0x3B, code]))


def data(payload):
    return b"\x00" + packet(b"\x3A" + payload)


def exchange(port, sent, expected, what):
    port.write(sent)
    answer = port.read(len(expected))
    if answer != expected:
        fail("%s: expected %s, got %s" % (what, expected.hex(" "), answer.hex(" ")))


def silent(port, sent, what):
    timeout = port.timeout
    port.timeout = 0.5
    port.write(sent)
    answer = port.read(16)
    port.timeout = timeout
    if answer:
        fail("%s: expected nothing, got %s" % (what, answer.hex(" ")))


def main():
    against_simulator(sys.argv[1], "FR2355", run, 115200, BLOCK_ADDRESS, BLOCK, 5)


def run(url):
    port = serial.serial_for_url(url, baudrate=9600, parity=serial.PARITY_EVEN, timeout=2)
    # Opening asserts both lines: reset high, TEST low; the part runs its program and hears nothing.
    silent(port, bytes.fromhex("80 01 00 19 E8 62"), "TX BSL version before the entry sequence")

    lines(port, ENTRY)
    # TI's example packets (SLAU319 section 3.6.3), byte for byte: the version is protected on the
    # FRAM parts, the erased part takes the erased password with TI's success message.
    exchange(port, bytes.fromhex("80 01 00 19 E8 62"), message(0x04), "TX BSL version while locked")
    exchange(port, packet(bytes([RX_PASSWORD]) + b"\xFF" * 32), bytes.fromhex("00 80 02 00 3B 00 60 C4"),
             "the erased password")
    exchange(port, packet(addressed(RX_DATA_BLOCK, BLOCK_ADDRESS, BLOCK)), message(0x00), "the write")
    length = bytes([len(BLOCK), 0])
    exchange(port, packet(addressed(TX_DATA_BLOCK, BLOCK_ADDRESS, length)), data(BLOCK), "the read-back")
    crc = crc16(BLOCK)
    exchange(port, packet(addressed(CRC_CHECK, BLOCK_ADDRESS, length)), data(bytes([crc & 0xFF, crc >> 8])),
             "the CRC check")

    # Code 06 selects 115200; the acknowledge still comes at 9600, then only 115200 is heard.
    exchange(port, packet(bytes([CHANGE_BAUD_RATE, 0x06])), b"\x00", "the change baud rate command")
    silent(port, packet(bytes([TX_VERSION])), "a packet at 9600 after the change")
    port.baudrate = 115200
    exchange(port, packet(addressed(TX_DATA_BLOCK, BLOCK_ADDRESS, length)), data(BLOCK), "the read-back at 115200")

    lines(port, PLAIN_RESET)
    silent(port, packet(bytes([TX_VERSION])), "a packet after the plain reset, which runs the program")
    port.close()


if __name__ == "__main__":
    main()
