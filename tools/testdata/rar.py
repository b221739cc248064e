"""Writers of stored (uncompressed) RAR 4 and RAR 5 archives, with real AES encryption of data
and headers and real volume sets. This engine build has no RAR decompressor, so the test archives
store their data."""

import hashlib
import struct
import time
import zlib

import aes

RAR4_MARKER = b"Rar!\x1a\x07\x00"
RAR5_SIGNATURE = b"Rar!\x1a\x07\x01\x00"


class Entry:
    """One archive item: kind is "file", "dir" or "link" (target in link_target)."""

    def __init__(self, name, kind="file", data=b"", attributes=None, mtime=0, link_target=None):
        self.name = name
        self.kind = kind
        self.data = data
        self.attributes = attributes
        self.mtime = mtime
        self.link_target = link_target


def crc32(data):
    return zlib.crc32(data) & 0xffffffff


def pad16(data):
    return data + bytes(-len(data) % 16)


# ---------------------------------------------------------------------------------------------
# RAR 4

def dos_time(unix_seconds):
    t = time.gmtime(unix_seconds)
    return ((t.tm_year - 1980) << 25) | (t.tm_mon << 21) | (t.tm_mday << 16) \
        | (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2)


def rar3_key(password, salt):
    """RAR 3.x key and IV: 2^18 SHA-1 rounds over the UTF-16LE password and the salt."""
    raw = password.encode("utf-16-le") + salt
    if len(raw) > 64:
        raise ValueError("long RAR 3 passwords are not supported by this writer")
    sha = hashlib.sha1()
    iv = bytearray(16)
    for i in range(1 << 18):
        sha.update(raw)
        sha.update(i.to_bytes(3, "little"))
        if i % (1 << 14) == 0:
            iv[i >> 14] = sha.copy().digest()[19]
    digest = sha.digest()
    key = b"".join(digest[4 * w:4 * w + 4][::-1] for w in range(4))
    return key, bytes(iv)


def rar4_block(head_type, flags, body):
    size = 7 + len(body)
    rest = struct.pack("<BHH", head_type, flags, size) + body
    return struct.pack("<H", crc32(rest) & 0xffff) + rest


class Rar4Writer:
    def __init__(self, password=None, salt=b"", encrypt_headers=False):
        self.password = password
        self.salt = salt
        self.encrypt_headers = encrypt_headers
        self.key = None
        if password is not None:
            if len(salt) != 8:
                raise ValueError("RAR 4 salt must be 8 bytes")
            self.key, self.iv = rar3_key(password, salt)

    def _header(self, block):
        if not self.encrypt_headers:
            return block
        return self.salt + aes.cbc_encrypt(self.key, self.iv, pad16(block))

    def _encrypt(self, data):
        return aes.cbc_encrypt(self.key, self.iv, pad16(data)) if data else b""

    def file_block(self, entry, packed, crc, split_flags=0):
        name = entry.name.replace("/", "\\").encode("ascii")
        flags = 0x8000 | split_flags
        if entry.kind == "dir":
            flags |= 0x00e0
            attributes = 0x10 if entry.attributes is None else entry.attributes
        else:
            attributes = 0x20 if entry.attributes is None else entry.attributes
        encrypted = self.password is not None and entry.kind != "dir"
        if encrypted:
            flags |= 0x0004 | 0x0400
        body = struct.pack("<IIBIIBBHI", len(packed), len(entry.data), 2, crc,
                           dos_time(entry.mtime), 29, 0x30, len(name), attributes) + name
        if encrypted:
            body += self.salt
        return self._header(rar4_block(0x74, flags, body)) + packed

    def archive(self, entries, volume=None):
        """volume: None, or (index, count) of a volume in a set (old-style .rNN naming)."""
        main_flags = 0
        if self.encrypt_headers:
            main_flags |= 0x0080
        end_flags = 0x4000
        if volume is not None:
            main_flags |= 0x0001
            if volume[0] == 0:
                main_flags |= 0x0100
            if volume[0] < volume[1] - 1:
                end_flags |= 0x0001
        out = [RAR4_MARKER, rar4_block(0x73, main_flags, bytes(6))]
        for entry in entries:
            out.append(entry)
        out.append(self._header(rar4_block(0x7b, end_flags, b"")))
        return b"".join(out)

    def write(self, entries, bad_crc=False):
        blocks = []
        for entry in entries:
            data = entry.data if entry.kind != "dir" else b""
            packed = self._encrypt(data) if self.password is not None else data
            crc = crc32(data) if entry.kind != "dir" else 0
            if bad_crc:
                crc ^= 0xffffffff
            blocks.append(self.file_block(entry, packed, crc))
        return self.archive(blocks)

    def write_volumes(self, entry, count):
        """One file cut into count volumes: the first part's bytes first."""
        data = entry.data
        packed = self._encrypt(data) if self.password is not None else data
        parts = split_bytes(packed, count)
        volumes = []
        for index, part in enumerate(parts):
            flags = (0x0001 if index > 0 else 0) | (0x0002 if index < count - 1 else 0)
            crc = crc32(part) if index < count - 1 else crc32(data)
            volumes.append(self.archive([self.file_block(entry, part, crc, flags)],
                                        (index, count)))
        return volumes


def split_bytes(data, count):
    size = -(-len(data) // count)
    return [data[i * size:(i + 1) * size] for i in range(count)]


# ---------------------------------------------------------------------------------------------
# RAR 5

def vint(value):
    out = bytearray()
    while True:
        byte = value & 0x7f
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def rar5_header(head_type, flags, body, extra=b"", data_size=None):
    fields = vint(head_type)
    if extra:
        flags |= 0x0001
    if data_size is not None:
        flags |= 0x0002
    fields += vint(flags)
    if extra:
        fields += vint(len(extra))
    if data_size is not None:
        fields += vint(data_size)
    fields += body + extra
    sized = vint(len(fields)) + fields
    return struct.pack("<I", crc32(sized)) + sized


def rar5_record(record_type, body):
    content = vint(record_type) + body
    return vint(len(content)) + content


class Rar5Key:
    KDF_LOG2 = 15

    def __init__(self, password, salt):
        secret = password.encode("utf-8")
        count = 1 << self.KDF_LOG2
        self.salt = salt
        self.key = hashlib.pbkdf2_hmac("sha256", secret, salt, count)
        value = hashlib.pbkdf2_hmac("sha256", secret, salt, count + 32)
        check = bytes(value[i] ^ value[i + 8] ^ value[i + 16] ^ value[i + 24] for i in range(8))
        self.check = check + hashlib.sha256(check).digest()[:4]

    def encryption_fields(self):
        return vint(0) + vint(0x0001) + bytes([self.KDF_LOG2]) + self.salt


class Rar5Writer:
    def __init__(self, password=None, salt=b"", iv_source=None, encrypt_headers=False,
                 solid=False):
        self.key = Rar5Key(password, salt) if password is not None else None
        self.encrypt_headers = encrypt_headers
        self.solid = solid
        self.iv_source = iv_source  # callable giving a fresh 16-byte IV per use

    def _header(self, header):
        if not self.encrypt_headers:
            return header
        iv = self.iv_source()
        return iv + aes.cbc_encrypt(self.key.key, iv, pad16(header))

    def file_header(self, entry, packed, crc, first, split_flags=0, iv=None):
        is_dir = entry.kind == "dir"
        file_flags = 0x0002 | (0x0001 if is_dir else 0) | (0x0004 if crc is not None else 0)
        attributes = entry.attributes
        if attributes is None:
            attributes = 0x10 if is_dir else 0x20
        host = 0
        if entry.kind == "link" and entry.attributes is None:
            attributes = 0x420
        body = vint(file_flags) + vint(0 if is_dir else len(entry.data)) + vint(attributes)
        body += struct.pack("<I", entry.mtime)
        if crc is not None:
            body += struct.pack("<I", crc)
        compression = 0x40 if self.solid and not first and not is_dir else 0
        name = entry.name.encode("utf-8")
        body += vint(compression) + vint(host) + vint(len(name)) + name
        extra = b""
        if iv is not None:
            extra += rar5_record(0x01, self.key.encryption_fields() + iv + self.key.check)
        if entry.kind == "link":
            target = entry.link_target.encode("utf-8")
            extra += rar5_record(0x05, vint(2) + vint(0) + vint(len(target)) + target)
        data_size = None if is_dir else len(packed)
        header = rar5_header(2, split_flags, body, extra, data_size)
        return self._header(header) + packed

    def _prepare(self, entry):
        """The entry's data area and the IV of its encryption record."""
        if entry.kind == "dir":
            return b"", None
        if self.key is None or not entry.data and entry.kind == "link":
            return entry.data, None
        iv = self.iv_source()
        return aes.cbc_encrypt(self.key.key, iv, pad16(entry.data)) if entry.data else b"", iv

    def archive(self, blocks, volume=None):
        flags = 0x0004 if self.solid else 0
        body_tail = b""
        end_flags = 0
        if volume is not None:
            flags |= 0x0001
            if volume[0] > 0:
                flags |= 0x0002
                body_tail = vint(volume[0])
            if volume[0] < volume[1] - 1:
                end_flags = 0x0001
        out = [RAR5_SIGNATURE]
        if self.encrypt_headers:
            out.append(rar5_header(4, 0, self.key.encryption_fields() + self.key.check))
        out.append(self._header(rar5_header(1, 0, vint(flags) + body_tail)))
        out.extend(blocks)
        out.append(self._header(rar5_header(5, 0, vint(end_flags))))
        return b"".join(out)

    def write(self, entries, bad_crc=False):
        blocks = []
        for index, entry in enumerate(entries):
            packed, iv = self._prepare(entry)
            crc = None
            if entry.kind != "dir":
                crc = crc32(entry.data)
                if bad_crc:
                    crc ^= 0xffffffff
            blocks.append(self.file_header(entry, packed, crc, not blocks, iv=iv))
        return self.archive(blocks)

    def write_volumes(self, entry, count):
        packed, iv = self._prepare(entry)
        parts = split_bytes(packed, count)
        volumes = []
        for index, part in enumerate(parts):
            flags = (0x0008 if index > 0 else 0) | (0x0010 if index < count - 1 else 0)
            crc = crc32(part) if index < count - 1 else crc32(entry.data)
            block = self.file_header(entry, part, crc, True, flags, iv)
            volumes.append(self.archive([block], (index, count)))
        return volumes


def self_test():
    key, iv = rar3_key("test", bytes(range(1, 9)))
    if key.hex() != "2eb27fce7cf4363755f852747c93515a" \
            or iv.hex() != "cd4dcbbf559e8fb5cd88753d7965ed84":
        raise AssertionError("RAR 3 key derivation self-test failed")
    check = Rar5Key("pässword", bytes(range(16)))
    if check.key.hex() != "15126b18914960de57f35c3e8da3f53e210ef2e63831dc0a111e8a3e2df0d8ce" \
            or check.check[:8].hex() != "74268c9d662efabb" or check.check[8:].hex() != "6cc03141":
        raise AssertionError("RAR 5 key derivation self-test failed")
    minimal = Rar5Writer().write([Entry("a.txt", data=b"abc", mtime=1600000000)])
    expected = ("526172211a070100c51a333203010000" "5b6599fa16020203060320001" "05e5f"
                "c2412435000005612e747874616263" "19b23a3503050000")
    if minimal.hex() != expected:
        raise AssertionError("RAR 5 layout self-test failed: " + minimal.hex())
