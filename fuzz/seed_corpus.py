#!/usr/bin/env python3
"""Makes the fuzz target's seeds: each test archive prefixed by the engine id of the format it
is read as (a name that fits several formats gives one seed per format), a small stored cabinet
(the one format the suites have no archive of), and two inputs that hit the engine's own known
faults, so that every run shows the allocation cap and the leak suppression at work."""

import argparse
import hashlib
import pathlib
import struct

ZIP, BZIP2, RAR, LZH, SEVEN_ZIP, CAB, LZMA, XZ = 0x01, 0x02, 0x03, 0x06, 0x07, 0x08, 0x0A, 0x0C
RAR5, WIM, ISO, SPLIT, TAR, GZIP = 0xCC, 0xE6, 0xE7, 0xEA, 0xEE, 0xEF

BY_EXTENSION = {
    ".zip": [ZIP], ".bz2": [BZIP2], ".lzh": [LZH], ".7z": [SEVEN_ZIP], ".lzma": [LZMA],
    ".xz": [XZ], ".wim": [WIM], ".iso": [ISO], ".tar": [TAR], ".gz": [GZIP],
    ".r00": [RAR], ".r01": [RAR],
}


def formats_of(path: pathlib.Path) -> list:
    name = path.name
    if name.endswith(".rar"):
        if ".rar4." in name:
            return [RAR]
        if ".rar5." in name or ".part" in name:
            return [RAR5]
        return [RAR, RAR5]
    if path.suffix == ".001":
        # The first piece of a split archive: whole as the split handler sees it, cut short
        # as the inner format sees it.
        return [SPLIT] + BY_EXTENSION.get(pathlib.Path(path.stem).suffix, [])
    return BY_EXTENSION.get(path.suffix, [])


CAB_STORED, CAB_QUANTUM = 0, 2


def cabinet(method: int = CAB_STORED) -> bytes:
    """Two files in one folder of one data block: header, folder, file entries, data."""
    files = [(b"hello.txt", b"hello, cabinet\n"), (b"dir\\empty.txt", b"")]
    data = b"".join(content for _, content in files)
    entries = b""
    offset = 0
    for name, content in files:
        entries += struct.pack("<IIHHHH", len(content), offset, 0, 0x5821, 0x6000, 0x20) + name + b"\0"
        offset += len(content)
    header_size, folder_size = 36, 8
    files_offset = header_size + folder_size
    data_offset = files_offset + len(entries)
    block = struct.pack("<IHH", 0, len(data), len(data)) + data
    total = data_offset + len(block)
    header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, total, 0, files_offset, 0, 3, 1, 1, len(files), 0, 1, 0)
    folder = struct.pack("<IHH", data_offset, 1, method)
    return header + folder + entries + block


def engine_fault_seeds(archives: pathlib.Path) -> list:
    # The WIM handler allocates a lookup table of whatever size the header claims.
    huge_table = bytearray((archives / "extraction" / "empty" / "empty.wim").read_bytes())
    struct.pack_into("<Q", huge_table, 64, 1 << 50)
    # The cabinet handler keeps its decoder's buffers when stored data fails to decode as Quantum.
    return [bytes([WIM]) + bytes(huge_table), bytes([CAB]) + cabinet(CAB_QUANTUM)]


def write_seed(seeds: pathlib.Path, content: bytes) -> None:
    (seeds / hashlib.sha1(content).hexdigest()).write_bytes(content)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("archives", type=pathlib.Path, help="the test_archives folder of the data tree")
    parser.add_argument("seeds", type=pathlib.Path, help="folder to write the seeds to")
    args = parser.parse_args()
    if not args.archives.is_dir():
        raise SystemExit(f"no test archives in {args.archives}: build the suites' test data first")
    args.seeds.mkdir(parents=True, exist_ok=True)
    for archive in sorted(path for path in args.archives.rglob("*") if path.is_file()):
        for format_id in formats_of(archive):
            write_seed(args.seeds, bytes([format_id]) + archive.read_bytes())
    write_seed(args.seeds, bytes([CAB]) + cabinet())
    for seed in engine_fault_seeds(args.archives):
        write_seed(args.seeds, seed)


if __name__ == "__main__":
    main()
