"""Post-processing of archives that the 7z tool writes: the hidden attribute (which the tool
never sets on Linux) and the WIM fields that hold the current time or a random GUID."""

import hashlib
import re
import struct
import zlib

from sources import EPOCH, GenerationError

# The attribute word of the mode-0640 file "hidden": POSIX mode in the high half, 0x8000 marker,
# archive bit. No other item of the set has that mode, so the word is unique.
HIDDEN_WORD = struct.pack("<I", 0x81A08020)
HIDDEN_BIT = 0x02


def _set_hidden(region, where):
    hits = [m.start() for m in re.finditer(re.escape(HIDDEN_WORD), region)]
    if len(hits) != 1:
        raise GenerationError("%s: %d attribute words of 'hidden', want 1" % (where, len(hits)))
    region = bytearray(region)
    region[hits[0]] |= HIDDEN_BIT
    return bytes(region)


def set_hidden_7z(data):
    """The archive must have a plain (uncompressed) header."""
    data = bytearray(data)
    next_offset, next_size, _ = struct.unpack_from("<QQI", data, 12)
    start = 32 + next_offset
    header = bytes(data[start:start + next_size])
    if header[:1] != b"\x01":
        raise GenerationError("7z header is not plain")
    header = _set_hidden(header, "7z header")
    data[start:start + next_size] = header
    struct.pack_into("<I", data, 28, zlib.crc32(header) & 0xffffffff)
    struct.pack_into("<I", data, 8, zlib.crc32(bytes(data[12:32])) & 0xffffffff)
    return bytes(data)


def _resource(data, offset):
    raw = data[offset:offset + 24]
    size = int.from_bytes(raw[:7], "little")
    flags = raw[7]
    start, original = struct.unpack_from("<QQ", raw, 8)
    return size, flags, start, original


def _metadata_entries(data):
    size, _, start, _ = _resource(data, 0x30)
    entries = []
    for entry in range(start, start + size, 50):
        _, flags, offset, _ = _resource(data, entry)
        if flags & 0x02:
            entries.append(entry)
    return entries


def set_hidden_wim(data):
    data = bytearray(data)
    entries = _metadata_entries(data)
    if len(entries) != 1:
        raise GenerationError("WIM holds %d metadata resources, want 1" % len(entries))
    size, flags, start, original = _resource(data, entries[0])
    if flags & 0x04 or size != original:
        raise GenerationError("WIM metadata is compressed")
    metadata = _set_hidden(bytes(data[start:start + size]), "WIM metadata")
    data[start:start + size] = metadata
    data[entries[0] + 30:entries[0] + 50] = hashlib.sha1(metadata).digest()
    return bytes(data)


FIXED_GUID = bytes.fromhex("7a6f6c74612d74657374646174610001")


def canonicalise_wim(data):
    """Replaces the random GUID and the image times in the XML with fixed values."""
    data = bytearray(data)
    data[0x18:0x28] = FIXED_GUID
    size, _, start, _ = _resource(data, 0x48)
    xml = bytes(data[start:start + size]).decode("utf-16-le")
    ticks = EPOCH * 10000000 + 116444736000000000
    parts = {"HIGHPART": ticks >> 32, "LOWPART": ticks & 0xffffffff}

    def replace(match):
        digits = len(match.group(2))
        value = "%0*X" % (digits, parts[match.group(1)])
        if len(value) != digits:
            raise GenerationError("WIM time field too short")
        return "<%s>0x%s</%s>" % (match.group(1), value, match.group(1))

    xml, count = re.subn(r"<(HIGHPART|LOWPART)>0x([0-9A-Fa-f]+)</\1>", replace, xml)
    encoded = xml.encode("utf-16-le")
    if len(encoded) != size:
        raise GenerationError("WIM XML changed its size")
    data[start:start + size] = encoded
    return bytes(data)


def fix_wim_root_times(data):
    """The root folder of an image that the tool has emptied carries the current time."""
    data = bytearray(data)
    entries = _metadata_entries(data)
    if len(entries) != 1:
        raise GenerationError("WIM holds %d metadata resources, want 1" % len(entries))
    size, flags, start, original = _resource(data, entries[0])
    if flags & 0x04 or size != original:
        raise GenerationError("WIM metadata is compressed")
    metadata = bytearray(data[start:start + size])
    root = (struct.unpack_from("<I", metadata, 0)[0] + 7) & ~7
    ticks = EPOCH * 10000000 + 116444736000000000
    for field in (40, 48, 56):
        struct.pack_into("<Q", metadata, root + field, ticks)
    data[start:start + size] = metadata
    data[entries[0] + 30:entries[0] + 50] = hashlib.sha1(bytes(metadata)).digest()
    return bytes(data)
