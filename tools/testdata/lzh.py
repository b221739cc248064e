"""Writer of stored (-lh0-) LZH archives with level-2 headers."""

import struct


def _crc16_table():
    table = []
    for byte in range(256):
        value = byte
        for _ in range(8):
            value = (value >> 1) ^ 0xa001 if value & 1 else value >> 1
        table.append(value)
    return table


CRC16_TABLE = _crc16_table()


def crc16(data, value=0):
    for byte in data:
        value = (value >> 8) ^ CRC16_TABLE[(value ^ byte) & 0xff]
    return value


def member(name, data, mtime):
    name_bytes = name.encode("ascii")
    # Extension headers: header CRC (type 0), file name (type 1), then the end of the chain.
    crc_ext_size = 5
    name_ext = b"\x01" + name_bytes
    name_ext_size = len(name_ext) + 2
    total = 26 + crc_ext_size + name_ext_size
    base = struct.pack("<H5sIIIBBHBH", total, b"-lh0-", len(data), len(data), mtime, 0x20, 2,
                       crc16(data), ord("U"), crc_ext_size)
    header = bytearray(base + b"\x00\x00\x00" + struct.pack("<H", name_ext_size)
                       + name_ext + b"\x00\x00")
    header[27:29] = struct.pack("<H", crc16(bytes(header)))
    return bytes(header) + data


def archive(members):
    return b"".join(members) + b"\x00"


def self_test():
    data = archive([member("a.txt", b"abc", 1600000000)])
    expected = ("27002d6c68302d03000000030000000010" "5e5f2002389755" "0500" "00998d0800"
                "01612e7478740000" "616263" "00")
    if data.hex() != expected:
        raise AssertionError("LZH layout self-test failed: " + data.hex())
