"""Source files of the test data: exact names, sizes and CRC-32s, content computed here."""

import hashlib
import os
import unicodedata
import zlib

EPOCH = 1356091200  # 2012-12-21 12:00:00 UTC, whole seconds

# Signatures of the formats whose handlers scan their input for an archive start, and of ISO's
# volume descriptor: a source file holding one would make a wrong-format open succeed.
FORBIDDEN_SIGNATURES = (b"PK\x03\x04", b"PK\x05\x06", b"PK\x06\x06", b"PK\x07\x08", b"PK00",
                        b"7z\xbc\xaf\x27\x1c", b"Rar!\x1a\x07", b"CD001")


class GenerationError(Exception):
    pass


def shake(label, size):
    return hashlib.shake_256(b"zolta-testdata/" + label.encode("utf-8")).digest(size)


def find_signature(data, signatures=FORBIDDEN_SIGNATURES):
    for signature in signatures:
        if signature in data:
            return signature
    return None


def _crc_columns(data, offset):
    base = zlib.crc32(bytes(data))
    columns = []
    for bit in range(32):
        data[offset + bit // 8] ^= 1 << (bit % 8)
        columns.append(zlib.crc32(bytes(data)) ^ base)
        data[offset + bit // 8] ^= 1 << (bit % 8)
    return base, columns


def force_crc(data, offset, target):
    """Solves the four bytes at offset so that the CRC-32 of data becomes target."""
    data = bytearray(data)
    data[offset:offset + 4] = b"\0\0\0\0"
    base, columns = _crc_columns(data, offset)
    # Gaussian elimination over GF(2): rows are (column value, bit index set).
    rows = [(columns[bit], 1 << bit) for bit in range(32)]
    wanted = base ^ target
    solution = 0
    pivots = []
    for bit in range(32):
        mask = 1 << bit
        pivot = next((i for i, row in enumerate(rows) if row[0] & mask), None)
        if pivot is None:
            raise GenerationError("CRC system is singular")
        pivot_row = rows.pop(pivot)
        rows = [(r[0] ^ pivot_row[0], r[1] ^ pivot_row[1]) if r[0] & mask else r for r in rows]
        pivots = [(p[0] ^ pivot_row[0], p[1] ^ pivot_row[1]) if p[0] & mask else p
                  for p in pivots]
        pivots.append(pivot_row)
    for value, combination in pivots:
        # After full elimination each pivot row has exactly one bit of the value set.
        if wanted & value:
            solution ^= combination
    data[offset:offset + 4] = solution.to_bytes(4, "little")
    if zlib.crc32(bytes(data)) != target:
        raise GenerationError("CRC forcing failed")
    return bytes(data)


WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua enim ad minim veniam quis nostrud "
         "exercitation ullamco laboris nisi aliquip ex ea commodo consequat duis aute irure "
         "in reprehenderit voluptate velit esse cillum eu fugiat nulla pariatur excepteur sint "
         "occaecat cupidatat non proident sunt culpa qui officia deserunt mollit anim id est "
         "laborum").split()

FOX_WORDS = ("the quick brown fox jumps over lazy dog pack my box with five dozen liquor jugs "
             "how vexingly daft zebras jump sphinx of black quartz judge vow").split()

ITALIAN_WORDS = ("compiti per casa esercizio pagina numero scuola classe studente lezione "
                 "matematica storia geografia lettura scrittura quaderno libro domani "
                 "settimana verifica").split()


def filler(label, size, words, line_words=12):
    """Deterministic text of exactly size bytes."""
    stream = shake(label + "/words", size + 64)
    out = []
    length = 0
    count = 0
    index = 0
    while length < size:
        word = words[stream[index % len(stream)] % len(words)]
        index += 1
        count += 1
        piece = word + ("\n" if count % line_words == 0 else " ")
        out.append(piece)
        length += len(piece)
    return "".join(out)[:size].encode("ascii")


def build_text(label, size, head, tail_prefix, tail_suffix, words):
    fixed = len(head) + len(tail_prefix) + 4 + len(tail_suffix)
    if fixed > size:
        raise GenerationError("%s: %d bytes do not hold its frame" % (label, size))
    body = head + filler(label, size - fixed, words)
    return body + tail_prefix + b"\0\0\0\0" + tail_suffix, len(body) + len(tail_prefix)


def build_jpeg(label, size):
    head = (b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
            b"\xff\xfe\x00\x06")
    fix_offset = len(head)
    head += b"\0\0\0\0" + b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00"
    tail = b"\xff\xd9"
    count = size - len(head) - len(tail)
    stream = shake(label, 2 * count)
    # The smaller of two random bytes: compressible by a few per cent, so the compressors
    # really compress instead of falling back to storing.
    scan = bytes(map(min, stream[0::2], stream[1::2]))
    return head + scan + tail, fix_offset


def build_doc(label, size):
    head = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(24) + b"\x3e\x00\x03\x00\xfe\xff"
    head += bytes(512 - len(head))
    return build_text(label, size, head, b"\n", b"\n", ITALIAN_WORDS)


def build_pdf(label, size, words):
    head = (b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
            b"2 0 obj\n<< /Length 0 >>\nstream\n")
    return build_text(label, size, head, b"\nendstream\nendobj\n%", b"\n%%EOF\n", words)


SVG_HEAD = (b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 3 2">\n'
            b'<rect width="1" height="2" fill="#009246"/>\n'
            b'<rect x="1" width="1" height="2" fill="#fff"/>\n'
            b'<rect x="2" width="1" height="2" fill="#ce2b37"/>\n</svg>\n')


class Descriptor:
    def __init__(self, name, size, crc, builder):
        self.name = name
        self.size = size
        self.crc = crc
        self.builder = builder

    def make(self, variant=0):
        label = self.name if variant == 0 else "%s#%d" % (self.name, variant)
        data, fix_offset = self.builder(label, self.size)
        if len(data) != self.size:
            raise GenerationError("%s: built %d bytes, want %d" % (self.name, len(data), self.size))
        return force_crc(data, fix_offset, self.crc)


DESCRIPTORS = {
    "italy.svg": Descriptor("italy.svg", 267, 0x2214f4e9, lambda label, size: build_text(
        label, size, SVG_HEAD, b"<!--", b"-->\n", WORDS)),
    "Lorem Ipsum.pdf": Descriptor("Lorem Ipsum.pdf", 38170, 0xc0629b8e,
                                  lambda label, size: build_pdf(label, size, WORDS)),
    "noext": Descriptor("noext", 34, 0xde536df9, lambda label, size: build_text(
        label, size, b"This file has no extension.", b" ", b"\n", WORDS)),
    "hello.json": Descriptor("hello.json", 29, 0x794fdb10, lambda label, size: build_text(
        label, size, b'{"hello":"world","x":"', b"", b'"}\n', WORDS)),
    "clouds.jpg": Descriptor("clouds.jpg", 478883, 0x515d4b66, build_jpeg),
    "frequency.xlsx": Descriptor("frequency.xlsx", 20803, 0xa140e471, lambda label, size:
                                 build_text(label, size, b"word;count\n", b"\n", b"\n", WORDS)),
    "homework.doc": Descriptor("homework.doc", 31232, 0x1734526a, build_doc),
    "The quick brown fox.pdf": Descriptor("The quick brown fox.pdf", 45933, 0x3a4dce2a,
                                          lambda label, size: build_pdf(label, size, FOX_WORDS)),
}


def make_descriptor_file(name):
    descriptor = DESCRIPTORS[name]
    for variant in range(16):
        data = descriptor.make(variant)
        if find_signature(data) is None:
            return data
    raise GenerationError("%s: no variant free of archive signatures" % name)


# The multiple-items tree: (path, descriptor name or None for a folder).
MI_LAYOUT = (
    ("italy.svg", "italy.svg"),
    ("Lorem Ipsum.pdf", "Lorem Ipsum.pdf"),
    ("noext", "noext"),
    ("dot.folder", None),
    ("dot.folder/hello.json", "hello.json"),
    ("empty", None),
    ("folder", None),
    ("folder/clouds.jpg", "clouds.jpg"),
    ("folder/subfolder", None),
    ("folder/subfolder2", None),
    ("folder/subfolder2/frequency.xlsx", "frequency.xlsx"),
    ("folder/subfolder2/homework.doc", "homework.doc"),
    ("folder/subfolder2/The quick brown fox.pdf", "The quick brown fox.pdf"),
)
MI_TOP = ("italy.svg", "Lorem Ipsum.pdf", "noext", "dot.folder", "empty", "folder")

UNICODE_NAMES = ("¡Porque sí!.doc", "σύννεφα.jpg", "юнікод.svg", "ユニコード.pdf")
UNICODE_LENGTHS = {"¡Porque sí!.doc": 17, "σύννεφα.jpg": 18, "юнікод.svg": 16,
                   "ユニコード.pdf": 19, "αρχείο.7z": 15, "クラウド.jpg.bz2": 20,
                   "クラウド.jpg": 16, "σαράντα δύο.txt": 25}

# The file-type set: (name, kind, mode, content or link target).
FT_LAYOUT = (
    ("dir", "dir", 0o755, None),
    ("regular", "file", 0o644, b"regular\n"),
    ("symlink", "link", 0o777, "regular"),
    # 0640 is unique in the set, so the attribute word of "hidden" can be found and patched.
    ("hidden", "file", 0o640, b"hidden\n"),
    ("read_only", "file", 0o444, b"read only\n"),
)
FT_NAMES = tuple(entry[0] for entry in FT_LAYOUT)


def check_unicode_names():
    for name, length in UNICODE_LENGTHS.items():
        if unicodedata.normalize("NFC", name) != name:
            raise GenerationError("%r is not in NFC form" % name)
        if len(name.encode("utf-8")) != length:
            raise GenerationError("%r is not %d UTF-8 bytes" % (name, length))


def write_file(path, data, mode=0o644):
    with open(path, "wb") as out:
        out.write(data)
    os.chmod(path, mode)


def make_dir(path, mode=0o755):
    os.makedirs(path, exist_ok=True)
    os.chmod(path, mode)


def fix_times(root):
    """Sets the fixed time on everything below root, folders after their contents."""
    for dirpath, dirnames, filenames in os.walk(root, topdown=False):
        for name in filenames + dirnames:
            os.utime(os.path.join(dirpath, name), (EPOCH, EPOCH), follow_symlinks=False)
    os.utime(root, (EPOCH, EPOCH))


def build_trees(work, files):
    """Builds the source trees below work; files maps descriptor names to their bytes."""
    trees = {}
    sf = os.path.join(work, "SF")
    make_dir(sf)
    write_file(os.path.join(sf, "clouds.jpg"), files["clouds.jpg"])
    trees["SF"] = sf

    mf = os.path.join(work, "MF")
    make_dir(mf)
    for name in ("italy.svg", "Lorem Ipsum.pdf"):
        write_file(os.path.join(mf, name), files[name])
    trees["MF"] = mf

    mi = os.path.join(work, "MI")
    make_dir(mi)
    for path, descriptor in MI_LAYOUT:
        full = os.path.join(mi, path)
        if descriptor is None:
            make_dir(full)
        else:
            write_file(full, files[descriptor])
    trees["MI"] = mi

    ft = os.path.join(work, "FT")
    make_dir(ft)
    for name, kind, mode, content in FT_LAYOUT:
        full = os.path.join(ft, name)
        if kind == "dir":
            make_dir(full, mode)
        elif kind == "link":
            os.symlink(content, full)
        else:
            write_file(full, content, mode)
    trees["FT"] = ft

    un = os.path.join(work, "UN")
    make_dir(un)
    for index, name in enumerate(UNICODE_NAMES):
        write_file(os.path.join(un, name), filler("unicode/%d" % index, 100 + 37 * index, WORDS))
    trees["UN"] = un

    for root in trees.values():
        fix_times(root)
    return trees


def build_test_filesystem(root, files):
    make_dir(root)
    layout = (
        ("italy.svg", "italy.svg"), ("Lorem Ipsum.pdf", "Lorem Ipsum.pdf"), ("noext", "noext"),
        ("σαράντα δύο.txt", b"42\n"), ("dot.folder", None),
        ("dot.folder/hello.json", "hello.json"), ("empty", None), ("folder", None),
        ("folder/clouds.jpg", "clouds.jpg"), ("folder/subfolder", None),
        ("folder/subfolder2", None), ("folder/subfolder2/homework.doc", "homework.doc"),
        ("folder/subfolder2/The quick brown fox.pdf", "The quick brown fox.pdf"),
        ("folder/subfolder2/frequency.xlsx", "frequency.xlsx"),
    )
    for path, content in layout:
        full = os.path.join(root, path)
        if content is None:
            make_dir(full)
        else:
            write_file(full, content if isinstance(content, bytes) else files[content])
    fix_times(root)
    count = sum(len(d) + len(f) for _, d, f in os.walk(root))
    if count != 14:
        raise GenerationError("test_filesystem holds %d entries, want 14" % count)
