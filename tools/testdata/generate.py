#!/usr/bin/env python3
"""Generates the suites' test-data tree ("test_archives" and "test_filesystem") from content
computed here, checks every archive with the 7-Zip engine and writes the packed sizes of the
compressed archives as a C++ header.

Usage: generate.py --data-dir DIR --header FILE [--jobs N] [--header-only]

A stamp (a hash of this generator's sources and of the tools' versions) in DIR/.generator
lets a second run, also from another build tree, only copy the header.
"""

import argparse
import concurrent.futures
import fcntl
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)

import aes  # noqa: E402
import lzh  # noqa: E402
import patch  # noqa: E402
import rar  # noqa: E402
import sources  # noqa: E402
from sources import EPOCH, GenerationError  # noqa: E402

PASSWORD = "quartzmilk"
WRONG_PASSWORD = "bogus_lockcode"
META_DIR = ".generator"
STAMP_FILE = "stamp"
HEADER_FILE = "testdata_sizes.hpp"
MANIFEST_FILE = "manifest.json"

TOOL_ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", TZ="UTC",
                SOURCE_DATE_EPOCH=str(EPOCH))
TOOL_ENV.pop("LANGUAGE", None)

SEVEN_ZIP_TIMES = ["-mtm=on", "-mtc=off", "-mta=off"]

# Where each job's archives go, below test_archives.
D_TESTING = "testing"
D_DETECTION = "detection"
D_VALID = "detection/valid"
D_SOLID = "solid"
D_SINGLE = "extraction/single_file"
D_SPLIT = "extraction/split"
D_MULTI_FILES = "extraction/multiple_files"
D_MULTI_ITEMS = "extraction/multiple_items"
D_ENCRYPTED = "extraction/encrypted"
D_HEADER_ENC = "extraction/header_encrypted"
D_EMPTY = "extraction/empty"
D_NESTED = "extraction/nested"
D_FILE_TYPE = "metadata/file_type"
D_UNICODE = "metadata/unicode"
ALL_DIRS = (D_TESTING, D_DETECTION, D_VALID, D_SOLID, D_SINGLE, D_SPLIT, D_MULTI_FILES,
            D_MULTI_ITEMS, D_ENCRYPTED, D_HEADER_ENC, D_EMPTY, D_NESTED, D_FILE_TYPE, D_UNICODE)


# ---------------------------------------------------------------------------------------------
# Tools

def run_tool(args, cwd=None, check=True, stdout_file=None):
    with open(stdout_file, "wb") if stdout_file else open(os.devnull, "wb") as sink:
        result = subprocess.run(args, cwd=cwd, env=TOOL_ENV, stdin=subprocess.DEVNULL,
                                stdout=sink if stdout_file else subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=120)
    if check and result.returncode != 0:
        raise GenerationError("%s failed (%d): %s %s" % (
            " ".join(args), result.returncode, (result.stdout or b"").decode(errors="replace"),
            result.stderr.decode(errors="replace")))
    return result


def seven_zip_add(archive, cwd, names, archive_type, options=()):
    """7z a into a fresh archive, one thread, quiet."""
    if os.path.exists(archive):
        os.remove(archive)
    args = ["7z", "a", "-t" + archive_type, "-mmt=1", "-bso0", "-bsp0", "-y"]
    if archive_type == "7z":
        args += SEVEN_ZIP_TIMES
    args += list(options) + ["--", archive] + list(names)
    run_tool(args, cwd=cwd)


def xorriso_iso(archive, root, volume_id):
    if os.path.exists(archive):
        os.remove(archive)
    run_tool(["xorriso", "-as", "mkisofs", "-quiet", "-J", "-R", "-V", volume_id,
              "-o", archive, root])


def read(path):
    with open(path, "rb") as source:
        return source.read()


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)
    os.chmod(path, 0o644)


def tool_versions():
    out = []
    for args in (["7z"], ["xorriso", "-version"], ["xz", "--version"]):
        try:
            result = run_tool(args, check=False)
            text = result.stdout.decode(errors="replace").strip().splitlines()
            out.append(next((line for line in text if line.strip()), ""))
        except OSError as error:
            raise GenerationError("cannot run %s: %s" % (args[0], error))
    return out


# ---------------------------------------------------------------------------------------------
# Context shared by the jobs (plain data, so that worker processes can take it)

class Context:
    def __init__(self, root, work):
        self.root = root            # the tree being built (test_archives' parent)
        self.work = work            # scratch space and source trees
        self.archives = os.path.join(root, "test_archives")
        self.trees = {name: os.path.join(work, name) for name in ("SF", "MF", "MI", "FT", "UN")}

    def out(self, directory, name):
        return os.path.join(self.archives, directory, name)

    def scratch(self, name):
        path = os.path.join(self.work, "scratch", name)
        os.makedirs(path, exist_ok=True)
        return path


def file_bytes(ctx, tree, path):
    return read(os.path.join(ctx.trees[tree], path))


def iv_source(label):
    counter = [0]

    def next_iv():
        counter[0] += 1
        return sources.shake("%s/iv/%d" % (label, counter[0]), 16)
    return next_iv


def rar_entries(ctx, tree):
    """The entries of a source tree, for the RAR writers, in the multiple-items order."""
    if tree == "MI":
        layout = sources.MI_LAYOUT
    elif tree == "MF":
        layout = (("italy.svg", 1), ("Lorem Ipsum.pdf", 1))
    elif tree == "SF":
        layout = (("clouds.jpg", 1),)
    elif tree == "UN":
        layout = tuple((name, 1) for name in sources.UNICODE_NAMES)
    else:
        raise GenerationError("no RAR layout for " + tree)
    entries = []
    for path, descriptor in layout:
        if descriptor is None:
            entries.append(rar.Entry(path, "dir", mtime=EPOCH))
        else:
            entries.append(rar.Entry(path, data=file_bytes(ctx, tree, path), mtime=EPOCH))
    return entries


def rar4(ctx, tree, label, password=None, encrypt_headers=False, bad_crc=False):
    salt = sources.shake(label + "/salt", 8) if password else b""
    return rar.Rar4Writer(password, salt, encrypt_headers).write(rar_entries(ctx, tree), bad_crc)


def rar5(ctx, tree, label, password=None, encrypt_headers=False, solid=False, bad_crc=False):
    salt = sources.shake(label + "/salt", 16) if password else b""
    writer = rar.Rar5Writer(password, salt, iv_source(label), encrypt_headers, solid)
    return writer.write(rar_entries(ctx, tree), bad_crc)


def file_type_rar5():
    # Windows host: directory, archive, hidden and read-only bits; the link as a Windows
    # symbolic link with the reparse-point bit.
    entries = [
        rar.Entry("dir", "dir", attributes=0x10, mtime=EPOCH),
        rar.Entry("regular", data=b"regular\n", attributes=0x20, mtime=EPOCH),
        rar.Entry("symlink", "link", attributes=0x420, mtime=EPOCH, link_target="regular"),
        rar.Entry("hidden", data=b"hidden\n", attributes=0x22, mtime=EPOCH),
        rar.Entry("read_only", data=b"read only\n", attributes=0x21, mtime=EPOCH),
    ]
    return rar.Rar5Writer().write(entries)


# ---------------------------------------------------------------------------------------------
# Jobs: each builds some archives and returns nothing; the verifier looks at them afterwards.

def seven_zip_tree(ctx, tree, archive, archive_type, options=(), names=None):
    if names is None:
        names = {"SF": ("clouds.jpg",), "MF": ("italy.svg", "Lorem Ipsum.pdf"),
                 "MI": sources.MI_TOP, "FT": sources.FT_NAMES,
                 "UN": sources.UNICODE_NAMES}[tree]
    seven_zip_add(archive, ctx.trees[tree], names, archive_type, options)


def job_single_file(ctx, kind):
    out = lambda name: ctx.out(D_SINGLE, name)
    if kind == "7z":
        seven_zip_tree(ctx, "SF", out("clouds.jpg.7z"), "7z")
    elif kind == "bz2":
        seven_zip_tree(ctx, "SF", out("clouds.jpg.bz2"), "bzip2")
    elif kind == "gz":
        seven_zip_tree(ctx, "SF", out("clouds.jpg.gz"), "gzip")
    elif kind == "iso":
        xorriso_iso(out("clouds.jpg.iso"), ctx.trees["SF"], "CLOUDS")
    elif kind == "lzh":
        data = file_bytes(ctx, "SF", "clouds.jpg")
        write(out("clouds.jpg.lzh"), lzh.archive([lzh.member("clouds.jpg", data, EPOCH)]))
    elif kind == "lzma":
        run_tool(["xz", "--format=lzma", "-6", "-T1", "-c", "clouds.jpg"], cwd=ctx.trees["SF"],
                 stdout_file=out("clouds.jpg.lzma"))
    elif kind == "rar4":
        write(out("clouds.jpg.rar4.rar"), rar4(ctx, "SF", "single_file/rar4"))
    elif kind == "rar5":
        write(out("clouds.jpg.rar5.rar"), rar5(ctx, "SF", "single_file/rar5"))
    elif kind == "tar":
        seven_zip_tree(ctx, "SF", out("clouds.jpg.tar"), "tar")
    elif kind == "wim":
        seven_zip_tree(ctx, "SF", out("clouds.jpg.wim"), "wim")
        write(out("clouds.jpg.wim"), patch.canonicalise_wim(read(out("clouds.jpg.wim"))))
    elif kind == "xz":
        seven_zip_tree(ctx, "SF", out("clouds.jpg.xz"), "xz")
    elif kind == "zip":
        seven_zip_tree(ctx, "SF", out("clouds.jpg.zip"), "zip")


def job_rar_volumes(ctx):
    entry = rar_entries(ctx, "SF")[0]
    for index, data in enumerate(rar.Rar5Writer().write_volumes(entry, 3)):
        write(ctx.out(D_SPLIT, "clouds.jpg.part%d.rar" % (index + 1)), data)
    names = ("clouds.jpg.rar", "clouds.jpg.r00", "clouds.jpg.r01")
    for name, data in zip(names, rar.Rar4Writer().write_volumes(entry, 3)):
        write(ctx.out(D_SPLIT, name), data)


def job_detection(ctx):
    write(ctx.out(D_VALID, "valid.rar4.rar"), rar4(ctx, "MF", "valid/rar4"))
    write(ctx.out(D_VALID, "valid.rar5.rar"), rar5(ctx, "MF", "valid/rar5"))
    seven_zip_tree(ctx, "MF", ctx.out(D_VALID, "valid.zip"), "zip")

    # A tar whose first member is a Zip with a wrong CRC, then enough bytes that the Zip's end
    # record does not lie near the end of the file.
    scratch = ctx.scratch("wrong_extension")
    shutil.copy2(os.path.join(ctx.trees["MF"], "italy.svg"), os.path.join(scratch, "italy.svg"))
    inner = os.path.join(scratch, "inner.zip")
    seven_zip_add(inner, scratch, ["italy.svg"], "zip", ["-mx=0"])
    write(inner, invert_zip_crcs(read(inner)))
    write(os.path.join(scratch, "padding.bin"), file_bytes(ctx, "SF", "clouds.jpg")[:100000])
    for name in ("inner.zip", "padding.bin"):
        os.utime(os.path.join(scratch, name), (EPOCH, EPOCH))
    seven_zip_add(ctx.out(D_DETECTION, "nested_wrong_extension.zip"), scratch,
                  ["inner.zip", "padding.bin"], "tar")


def job_solid(ctx):
    seven_zip_tree(ctx, "MF", ctx.out(D_SOLID, "solid.7z"), "7z", ["-ms=on"])
    seven_zip_tree(ctx, "MF", ctx.out(D_SOLID, "non_solid.7z"), "7z", ["-ms=off"])
    write(ctx.out(D_SOLID, "solid.rar"), rar5(ctx, "MF", "solid/solid", solid=True))
    write(ctx.out(D_SOLID, "non_solid.rar"), rar5(ctx, "MF", "solid/non_solid"))


def job_multiple_files(ctx):
    out = lambda ext: ctx.out(D_MULTI_FILES, "multiple_files." + ext)
    seven_zip_tree(ctx, "MF", out("7z"), "7z")
    xorriso_iso(out("iso"), ctx.trees["MF"], "MULTIPLE_FILES")
    write(out("rar"), rar5(ctx, "MF", "multiple_files/rar"))
    seven_zip_tree(ctx, "MF", out("tar"), "tar")
    seven_zip_tree(ctx, "MF", out("wim"), "wim")
    write(out("wim"), patch.canonicalise_wim(read(out("wim"))))
    seven_zip_tree(ctx, "MF", out("zip"), "zip")


def job_multiple_items(ctx, kind):
    out = lambda ext: ctx.out(D_MULTI_ITEMS, "multiple_items." + ext)
    if kind == "7z":
        seven_zip_tree(ctx, "MI", out("7z"), "7z")
    elif kind == "iso":
        xorriso_iso(out("iso"), ctx.trees["MI"], "MULTIPLE_ITEMS")
    elif kind == "rar4":
        write(out("rar4.rar"), rar4(ctx, "MI", "multiple_items/rar4"))
    elif kind == "rar5":
        write(out("rar5.rar"), rar5(ctx, "MI", "multiple_items/rar5"))
    elif kind == "tar":
        seven_zip_tree(ctx, "MI", out("tar"), "tar")
    elif kind == "wim":
        seven_zip_tree(ctx, "MI", out("wim"), "wim")
        write(out("wim"), patch.canonicalise_wim(read(out("wim"))))
    elif kind == "zip":
        seven_zip_tree(ctx, "MI", out("zip"), "zip")


def job_encrypted(ctx, kind):
    out = lambda ext: ctx.out(D_ENCRYPTED, "encrypted." + ext)
    password = "-p" + PASSWORD
    if kind == "7z":
        seven_zip_tree(ctx, "MI", out("7z"), "7z", [password, "-mhe=off"])
    elif kind == "rar4":
        write(out("rar4.rar"), rar4(ctx, "MI", "encrypted/rar4", PASSWORD))
    elif kind == "rar5":
        write(out("rar5.rar"), rar5(ctx, "MI", "encrypted/rar5", PASSWORD))
    elif kind == "aes256":
        seven_zip_tree(ctx, "MI", out("aes256.zip"), "zip", [password, "-mem=AES256"])
    elif kind == "zipcrypto":
        seven_zip_tree(ctx, "MI", out("zipcrypto.zip"), "zip", [password, "-mem=ZipCrypto"])


def job_header_encrypted(ctx, kind):
    out = lambda ext: ctx.out(D_HEADER_ENC, "header_encrypted." + ext)
    if kind == "7z":
        seven_zip_tree(ctx, "MI", out("7z"), "7z", ["-p" + PASSWORD, "-mhe=on"])
    elif kind == "rar4":
        write(out("rar4.rar"), rar4(ctx, "MI", "header_encrypted/rar4", PASSWORD, True))
    elif kind == "rar5":
        write(out("rar5.rar"), rar5(ctx, "MI", "header_encrypted/rar5", PASSWORD, True))


def job_empty(ctx):
    # A 7z signature header with no next header, and a Zip end record alone.
    start_header = bytes(20)
    signature = b"7z\xbc\xaf\x27\x1c\x00\x04"
    crc = (rar.crc32(start_header)).to_bytes(4, "little")
    write(ctx.out(D_EMPTY, "empty.7z"), signature + crc + start_header)
    write(ctx.out(D_EMPTY, "empty.zip"), b"PK\x05\x06" + bytes(18))
    # One image with an empty root: with no image at all the engine lists the XML as an item.
    scratch = ctx.scratch("empty_wim")
    write(os.path.join(scratch, "placeholder"), b"x")
    archive = ctx.out(D_EMPTY, "empty.wim")
    seven_zip_add(archive, scratch, ["placeholder"], "wim")
    run_tool(["7z", "d", "-twim", "-bso0", "-bsp0", "-y", archive, "placeholder"])
    write(archive, patch.canonicalise_wim(patch.fix_wim_root_times(read(archive))))


def job_file_type(ctx, kind):
    out = lambda ext: ctx.out(D_FILE_TYPE, "file_type." + ext)
    if kind == "7z":
        seven_zip_tree(ctx, "FT", out("7z"), "7z", ["-snl", "-mhc=off"])
        write(out("7z"), patch.set_hidden_7z(read(out("7z"))))
    elif kind == "rar":
        write(out("rar"), file_type_rar5())
    elif kind == "tar":
        seven_zip_tree(ctx, "FT", out("tar"), "tar", ["-snl"])
    elif kind == "wim":
        seven_zip_tree(ctx, "FT", out("wim"), "wim", ["-snl"])
        write(out("wim"), patch.canonicalise_wim(patch.set_hidden_wim(read(out("wim")))))
    elif kind == "zip":
        seven_zip_tree(ctx, "FT", out("zip"), "zip", ["-snl"])


def job_unicode(ctx, kind):
    out = lambda name: ctx.out(D_UNICODE, name)
    if kind == "7z":
        seven_zip_tree(ctx, "UN", out("unicode.7z"), "7z")
        seven_zip_tree(ctx, "UN", out("αρχείο.7z"), "7z")
    elif kind == "rar":
        write(out("unicode.rar"), rar5(ctx, "UN", "unicode/rar"))
    elif kind == "tar":
        seven_zip_tree(ctx, "UN", out("unicode.tar"), "tar")
    elif kind == "wim":
        seven_zip_tree(ctx, "UN", out("unicode.wim"), "wim")
        write(out("unicode.wim"), patch.canonicalise_wim(read(out("unicode.wim"))))
    elif kind == "zip":
        seven_zip_tree(ctx, "UN", out("unicode.zip"), "zip")
    elif kind == "bz2":
        scratch = ctx.scratch("unicode_bz2")
        write(os.path.join(scratch, "クラウド.jpg"), file_bytes(ctx, "MF", "italy.svg"))
        os.utime(os.path.join(scratch, "クラウド.jpg"), (EPOCH, EPOCH))
        seven_zip_add(out("クラウド.jpg.bz2"), scratch, ["クラウド.jpg"], "bzip2")


# Derived archives: damaged copies, byte-cut volume sets and nested layouts.

def invert_zip_crcs(data):
    data = bytearray(data)
    local = [m.start() for m in re.finditer(b"PK\x03\x04", data)]
    central = [m.start() for m in re.finditer(b"PK\x01\x02", data)]
    if len(local) != 1 or len(central) != 1:
        raise GenerationError("expected a Zip with one entry")
    for offset in (local[0] + 14, central[0] + 16):
        data[offset:offset + 4] = bytes(b ^ 0xff for b in data[offset:offset + 4])
    return bytes(data)


def flip(data, offset):
    data = bytearray(data)
    data[offset] ^= 0x55
    return bytes(data)


def job_damaged(ctx):
    single = lambda ext: read(ctx.out(D_SINGLE, "clouds.jpg." + ext))
    out = lambda ext: ctx.out(D_TESTING, "ko_test." + ext)
    seven = single("7z")
    packed = int.from_bytes(seven[12:20], "little")
    write(out("7z"), flip(seven, 32 + packed // 2))
    bz2 = single("bz2")
    write(out("bz2"), flip(bz2, len(bz2) // 2))
    gz = bytearray(single("gz"))
    gz[-8:-4] = bytes(b ^ 0xff for b in gz[-8:-4])
    write(out("gz"), bytes(gz))
    write(out("rar"), rar5(ctx, "SF", "testing/rar", bad_crc=True))
    wim = single("wim")
    stream = wim.find(file_bytes(ctx, "SF", "clouds.jpg")[:4096])
    if stream < 0:
        raise GenerationError("clouds.jpg is not stored in the WIM")
    write(out("wim"), flip(wim, stream + 478883 // 2))
    xz = single("xz")
    write(out("xz"), flip(xz, len(xz) // 2))
    write(out("zip"), invert_zip_crcs(single("zip")))


def job_split(ctx):
    for ext in ("7z", "bz2", "gz", "tar", "wim", "xz", "zip"):
        data = read(ctx.out(D_SINGLE, "clouds.jpg." + ext))
        for index, part in enumerate(rar.split_bytes(data, 3)):
            write(ctx.out(D_SPLIT, "clouds.jpg.%s.%03d" % (ext, index + 1)), part)


def job_nested(ctx):
    scratch = ctx.scratch("nested")
    shutil.copy2(os.path.join(ctx.trees["MF"], "italy.svg"), os.path.join(scratch, "italy.svg"))
    shutil.copy2(os.path.join(ctx.trees["MF"], "Lorem Ipsum.pdf"),
                 os.path.join(scratch, "Lorem Ipsum.pdf"))
    inner = os.path.join(scratch, "inner.zip")
    seven_zip_add(inner, scratch, ["Lorem Ipsum.pdf"], "zip", ["-mx=0"])
    os.utime(inner, (EPOCH, EPOCH))
    nested_zip = ctx.out(D_NESTED, "nested_zip.zip")
    seven_zip_add(nested_zip, scratch, ["italy.svg", "inner.zip"], "zip")

    members = os.path.join(scratch, "members")
    os.makedirs(members)
    # The Zip first, so that the first Zip signature is the real one; the members after it
    # keep the Zip's end record far from the end of the file.
    for name, source in (("nested_zip.zip", nested_zip),
                         ("clouds.jpg.7z", ctx.out(D_SINGLE, "clouds.jpg.7z")),
                         ("clouds.jpg.bz2", ctx.out(D_SINGLE, "clouds.jpg.bz2"))):
        shutil.copyfile(source, os.path.join(members, name))
        os.chmod(os.path.join(members, name), 0o644)
        os.utime(os.path.join(members, name), (EPOCH, EPOCH))
    seven_zip_add(ctx.out(D_NESTED, "multiple_nested2.tar"), members,
                  ["nested_zip.zip", "clouds.jpg.7z", "clouds.jpg.bz2"], "tar")


def build_jobs():
    first = [("single_file", (k,)) for k in ("7z", "bz2", "gz", "iso", "lzh", "lzma", "rar4",
                                              "rar5", "tar", "wim", "xz", "zip")]
    first += [("rar_volumes", ()), ("detection", ()), ("solid", ()), ("multiple_files", ()),
              ("empty", ())]
    first += [("multiple_items", (k,)) for k in ("7z", "iso", "rar4", "rar5", "tar", "wim",
                                                 "zip")]
    first += [("encrypted", (k,)) for k in ("7z", "rar4", "rar5", "aes256", "zipcrypto")]
    first += [("header_encrypted", (k,)) for k in ("7z", "rar4", "rar5")]
    first += [("file_type", (k,)) for k in ("7z", "rar", "tar", "wim", "zip")]
    first += [("unicode", (k,)) for k in ("7z", "rar", "tar", "wim", "zip", "bz2")]
    second = [("damaged", ()), ("split", ()), ("nested", ())]
    return first, second


def run_job(ctx, name, args):
    globals()["job_" + name](ctx, *args)
    return name


# ---------------------------------------------------------------------------------------------
# Verification with the engine

def list_archive(path, password=None, archive_type=None):
    args = ["7z", "l", "-slt", "-p" + (password or "")]
    if archive_type:
        args.append("-t" + archive_type)
    result = run_tool(args + ["--", os.path.basename(path)], cwd=os.path.dirname(path),
                      check=False)
    if result.returncode != 0:
        return None
    text = result.stdout.decode("utf-8", errors="strict")
    head, sep, body = text.partition("\n--\n")
    if not sep:
        raise GenerationError("%s: unexpected listing" % path)
    archive_info, _, entries = body.partition("\n----------\n")
    items = [parse_fields(archive_info)]
    for block in entries.split("\n\n"):
        fields = parse_fields(block)
        if fields:
            fields.setdefault("Path", "")
            items.append(fields)
    return items


def parse_fields(block):
    fields = {}
    for line in block.splitlines():
        key, sep, value = line.partition(" = ")
        if sep:
            fields[key] = value
    return fields


def test_archive(path, password=None):
    args = ["7z", "t", "-p" + (password or ""), "--", os.path.basename(path)]
    return run_tool(args, cwd=os.path.dirname(path), check=False).returncode == 0


MI_PATHS = tuple(path for path, _ in sources.MI_LAYOUT)
CONTENT_PATHS = {"SF": ("clouds.jpg",), "MF": ("italy.svg", "Lorem Ipsum.pdf"), "MI": MI_PATHS,
                 "FT": sources.FT_NAMES, "UN": sources.UNICODE_NAMES}


class Expect:
    """What the engine must report for one archive."""

    def __init__(self, rel, content, kind, tests=True, password=None, header_encrypted=False,
                 names=True, volumes=None, measured=None, structural=None, encrypted=False,
                 archive_type=None, solid=None):
        self.rel = rel
        self.content = content
        self.kind = kind
        self.tests = tests
        self.password = password
        self.header_encrypted = header_encrypted
        self.names = names
        self.measured = measured
        self.structural = structural
        self.encrypted = encrypted
        self.archive_type = archive_type
        self.solid = solid


def expectations():
    sizes = {name: d.size for name, d in sources.DESCRIPTORS.items()}
    mi_sum = sum(sizes[d] for _, d in sources.MI_LAYOUT if d)
    mi_tar = sum(-(-sizes[d] // 512) * 512 for _, d in sources.MI_LAYOUT if d)
    mi_aes = sum(-(-sizes[d] // 16) * 16 for _, d in sources.MI_LAYOUT if d)
    mf_sum = sizes["italy.svg"] + sizes["Lorem Ipsum.pdf"]
    mf_tar = sum(-(-sizes[d] // 512) * 512 for d in ("italy.svg", "Lorem Ipsum.pdf"))
    clouds = sizes["clouds.jpg"]
    clouds_tar = -(-clouds // 512) * 512
    e = []
    add = lambda *a, **k: e.append(Expect(*a, **k))
    single = D_SINGLE + "/clouds.jpg."
    add(single + "7z", "SF", "7z", measured="single_file_7z")
    add(single + "bz2", "SF", "bzip2", names=False)
    add(single + "gz", "SF", "gzip", measured="single_file_gz")
    add(single + "iso", "SF", "iso", structural=clouds)
    add(single + "lzh", "SF", "lzh", structural=clouds)
    add(single + "lzma", "SF", "lzma", names=False)
    add(single + "rar4.rar", "SF", "rar", structural=clouds)
    add(single + "rar5.rar", "SF", "rar5", structural=clouds)
    add(single + "tar", "SF", "tar", structural=clouds_tar)
    add(single + "wim", "SF", "wim", structural=clouds)
    add(single + "xz", "SF", "xz", names=False, measured="single_file_xz")
    add(single + "zip", "SF", "zip", measured="single_file_zip")
    for ext, kind in (("7z", "7z"), ("bz2", "bzip2"), ("gz", "gzip"), ("tar", "tar"),
                      ("wim", "wim"), ("xz", "xz"), ("zip", "zip")):
        # The tool joins the volumes and shows the archive inside.
        add(D_SPLIT + "/clouds.jpg.%s.001" % ext, "SF", kind, names=ext not in ("bz2", "xz"))
    add(D_SPLIT + "/clouds.jpg.part1.rar", "SF", "rar5", structural=clouds)
    add(D_SPLIT + "/clouds.jpg.rar", "SF", "rar", structural=clouds)
    for ext, kind in (("7z", "7z"), ("bz2", "bzip2"), ("gz", "gzip"), ("rar", "rar5"),
                      ("wim", "wim"), ("xz", "xz"), ("zip", "zip")):
        add(D_TESTING + "/ko_test." + ext, "SF", kind, tests=False, names=ext not in
            ("bz2", "xz"))
    add(D_VALID + "/valid.rar4.rar", "MF", "rar", structural=mf_sum)
    add(D_VALID + "/valid.rar5.rar", "MF", "rar5", structural=mf_sum)
    add(D_VALID + "/valid.zip", "MF", "zip")
    add(D_DETECTION + "/nested_wrong_extension.zip", None, "tar")
    add(D_SOLID + "/solid.7z", "MF", "7z", solid=True)
    add(D_SOLID + "/non_solid.7z", "MF", "7z", solid=False)
    add(D_SOLID + "/solid.rar", "MF", "rar5", solid=True)
    add(D_SOLID + "/non_solid.rar", "MF", "rar5", solid=False)
    mf = D_MULTI_FILES + "/multiple_files."
    add(mf + "7z", "MF", "7z", measured="multiple_files_7z")
    add(mf + "iso", "MF", "iso", structural=mf_sum)
    add(mf + "rar", "MF", "rar5", structural=mf_sum)
    add(mf + "tar", "MF", "tar", structural=mf_tar)
    add(mf + "wim", "MF", "wim", structural=mf_sum)
    add(mf + "zip", "MF", "zip", measured="multiple_files_zip")
    mi = D_MULTI_ITEMS + "/multiple_items."
    add(mi + "7z", "MI", "7z", measured="multiple_items_7z")
    add(mi + "iso", "MI", "iso", structural=mi_sum)
    add(mi + "rar4.rar", "MI", "rar", structural=mi_sum)
    add(mi + "rar5.rar", "MI", "rar5", structural=mi_sum)
    add(mi + "tar", "MI", "tar", structural=mi_tar)
    add(mi + "wim", "MI", "wim", structural=mi_sum)
    add(mi + "zip", "MI", "zip", measured="multiple_items_zip")
    enc = D_ENCRYPTED + "/encrypted."
    add(enc + "7z", "MI", "7z", password=PASSWORD, encrypted=True, measured="encrypted_7z")
    add(enc + "rar4.rar", "MI", "rar", password=PASSWORD, encrypted=True, structural=mi_aes)
    add(enc + "rar5.rar", "MI", "rar5", password=PASSWORD, encrypted=True, structural=mi_aes)
    add(enc + "aes256.zip", "MI", "zip", password=PASSWORD, encrypted=True,
        measured="encrypted_aes256_zip")
    add(enc + "zipcrypto.zip", "MI", "zip", password=PASSWORD, encrypted=True,
        measured="encrypted_zipcrypto_zip")
    hdr = D_HEADER_ENC + "/header_encrypted."
    add(hdr + "7z", "MI", "7z", password=PASSWORD, encrypted=True, header_encrypted=True,
        measured="header_encrypted_7z")
    add(hdr + "rar4.rar", "MI", "rar", password=PASSWORD, encrypted=True,
        header_encrypted=True, structural=mi_aes)
    add(hdr + "rar5.rar", "MI", "rar5", password=PASSWORD, encrypted=True,
        header_encrypted=True, structural=mi_aes)
    for ext, kind in (("7z", "7z"), ("wim", "wim"), ("zip", "zip")):
        add(D_EMPTY + "/empty." + ext, "EMPTY", kind, structural=0)
    add(D_NESTED + "/multiple_nested2.tar", None, "tar")
    add(D_NESTED + "/nested_zip.zip", None, "zip")
    for ext, kind in (("7z", "7z"), ("rar", "rar5"), ("tar", "tar"), ("wim", "wim"),
                      ("zip", "zip")):
        add(D_FILE_TYPE + "/file_type." + ext, "FT", kind)
        add(D_UNICODE + "/unicode." + ext, "UN", kind)
    add(D_UNICODE + "/αρχείο.7z", "UN", "7z")
    add(D_UNICODE + "/クラウド.jpg.bz2", None, "bzip2")
    return e


ENGINE_TYPE_NAMES = {"7z": "7z", "bzip2": "bzip2", "gzip": "gzip", "iso": "Iso", "lzh": "Lzh",
                     "lzma": "lzma", "rar": "Rar", "rar5": "Rar5", "tar": "tar", "wim": "wim",
                     "xz": "xz", "zip": "zip"}


def is_folder(item):
    # The 7z handler shows folders through their attributes only.
    return item.get("Folder") == "+" or item.get("Attributes", "").startswith("D")


def file_type_failures(kind, items):
    """The kinds of the file-type set as the engine shows them."""
    failures = []
    flags = lambda name: items[name].get("Attributes", "").split(" ")[0]
    mode = lambda name: items[name].get("Attributes", " ").split(" ")[-1]
    if not is_folder(items["dir"]) or any(is_folder(items[n]) for n in sources.FT_NAMES[1:]):
        failures.append("folder flags")
    if kind in ("7z", "wim", "rar5"):
        if "H" not in flags("hidden") or "R" not in flags("read_only") \
                or any(c in flags("regular") for c in "HRD"):
            failures.append("Windows attributes %r" % {n: flags(n) for n in items})
    if kind in ("7z", "wim", "zip"):
        if not mode("symlink").startswith("l") or not mode("regular").startswith("-"):
            failures.append("POSIX modes %r" % {n: mode(n) for n in items})
    elif items["symlink"].get("Symbolic Link") != "regular":
        failures.append("no symbolic link")
    return failures


def check_archive(root, exp):
    """Checks one archive; returns its measured packed size."""
    path = os.path.join(root, "test_archives", exp.rel)
    where = exp.rel
    failures = []
    items = list_archive(path, exp.password)
    if items is None:
        raise GenerationError("%s: the engine cannot list it" % where)
    archive_info, entries = items[0], items[1:]
    expected_type = ENGINE_TYPE_NAMES[exp.kind]
    if archive_info.get("Type", "").lower() != expected_type.lower():
        failures.append("type %r, want %r" % (archive_info.get("Type"), expected_type))
    if exp.content == "EMPTY":
        if entries:
            failures.append("%d items, want none" % len(entries))
    elif exp.content is not None:
        want = sorted(CONTENT_PATHS[exp.content])
        got = sorted(item["Path"] for item in entries)
        if exp.names and got != want:
            failures.append("items %r, want %r" % (got, want))
        if not exp.names and len(got) != len(want):
            failures.append("%d items, want %d" % (len(got), len(want)))
    files = [item for item in entries if not is_folder(item)]
    folders = [item for item in entries if is_folder(item)]
    if exp.encrypted:
        if any(item.get("Encrypted") != "+" for item in files):
            failures.append("a file is not encrypted")
        if any(item.get("Encrypted") == "+" for item in folders):
            failures.append("a folder is encrypted")
    if exp.solid is not None and (archive_info.get("Solid") == "+") != exp.solid:
        failures.append("solid flag %r, want %r" % (archive_info.get("Solid"), exp.solid))
    if exp.content in sources.DESCRIPTORS or exp.content in ("SF", "MF", "MI"):
        for item in files:
            name = os.path.basename(item["Path"])
            descriptor = sources.DESCRIPTORS.get(name)
            if descriptor and item.get("Size") and int(item["Size"]) != descriptor.size:
                failures.append("%s: size %s" % (item["Path"], item["Size"]))
            crc = item.get("CRC")
            if descriptor and crc and exp.kind != "lzh" and exp.tests \
                    and int(crc, 16) != descriptor.crc:
                failures.append("%s: CRC %s" % (item["Path"], crc))
    if exp.content == "FT":
        failures += file_type_failures(exp.kind, {item["Path"]: item for item in entries})
    packed = sum(int(item.get("Packed Size") or 0) for item in files)
    if exp.structural is not None and packed != exp.structural:
        failures.append("packed size %d, want %d" % (packed, exp.structural))
    if exp.tests != test_archive(path, exp.password):
        failures.append("test %s, want %s" % ("fails" if exp.tests else "passes",
                                              "pass" if exp.tests else "failure"))
    if exp.password:
        if exp.header_encrypted:
            if list_archive(path) is not None:
                failures.append("opens without a password")
            if list_archive(path, WRONG_PASSWORD) is not None:
                failures.append("opens with a wrong password")
        elif test_archive(path, WRONG_PASSWORD):
            failures.append("tests with a wrong password")
        if not exp.header_encrypted and list_archive(path) is None:
            failures.append("cannot be listed without a password")
    if failures:
        raise GenerationError("%s: %s" % (where, "; ".join(failures)))
    return packed


def check_nested(root):
    """The layouts that only the scanning handlers may open."""
    base = os.path.join(root, "test_archives")
    for rel, archive_type in (("extraction/nested/multiple_nested2.tar", "zip"),
                              ("extraction/nested/multiple_nested2.tar", "7z"),
                              ("detection/nested_wrong_extension.zip", "zip")):
        path = os.path.join(base, rel)
        if list_archive(path, archive_type=archive_type + ":s0") is not None:
            raise GenerationError("%s opens as %s at the file start" % (rel, archive_type))
        if list_archive(path, archive_type=archive_type) is None:
            raise GenerationError("%s: no %s archive found by scanning" % (rel, archive_type))
    wrong = os.path.join(base, "detection", "nested_wrong_extension.zip")
    result = run_tool(["7z", "t", "-tzip", "-p", "--", os.path.basename(wrong)],
                      cwd=os.path.dirname(wrong), check=False)
    if result.returncode == 0:
        raise GenerationError("nested_wrong_extension.zip: the inner Zip tests")
    nested_zip = list_archive(os.path.join(base, "extraction/nested/nested_zip.zip"))
    if not any(item["Path"] == "italy.svg" for item in nested_zip[1:]):
        raise GenerationError("nested_zip.zip does not hold italy.svg")


SINGLE_FILE_TYPES = {"7z": "7z", "bz2": "bzip2", "gz": "gzip", "iso": "iso", "lzh": "lzh",
                     "lzma": "lzma", "rar4.rar": "rar", "rar5.rar": "rar5", "tar": "tar",
                     "wim": "wim", "xz": "xz", "zip": "zip"}
SCANNING_TYPES = ("7z", "zip", "rar", "rar5")


def check_wrong_formats(root, ext):
    """A single-file archive opens with its own format only. The scanning handlers are asked to
    scan; the others look at the file start only, which the tool's ":s0" limit gives them."""
    path = os.path.join(root, "test_archives", D_SINGLE, "clouds.jpg." + ext)
    opened = []
    for archive_type in SINGLE_FILE_TYPES.values():
        limit = "" if archive_type in SCANNING_TYPES else ":s0"
        if (list_archive(path, archive_type=archive_type + limit) is not None) \
                != (archive_type == SINGLE_FILE_TYPES[ext]):
            opened.append(archive_type)
    if opened:
        raise GenerationError("clouds.jpg.%s: wrong outcome as %s" % (ext, ", ".join(opened)))


SCANNING_SIGNATURES = {"zip": (b"PK\x03\x04", b"PK\x05\x06", b"PK\x06\x06", b"PK\x07\x08"),
                       "7z": (b"7z\xbc\xaf\x27\x1c",), "rar": (b"Rar!\x1a\x07\x00",),
                       "rar5": (b"Rar!\x1a\x07\x01\x00",)}


def check_signatures(root):
    """No single-file archive may hold the signature of another format that scans its input."""
    single = os.path.join(root, "test_archives", D_SINGLE)
    own = {"7z": "7z", "zip": "zip", "rar4.rar": "rar", "rar5.rar": "rar5"}
    for name in sorted(os.listdir(single)):
        data = read(os.path.join(single, name))
        ext = name[len("clouds.jpg."):]
        for kind, signatures in SCANNING_SIGNATURES.items():
            if own.get(ext) == kind:
                continue
            found = sources.find_signature(data, signatures)
            if found is not None:
                raise GenerationError("%s holds the %s signature %r" % (name, kind, found))


# ---------------------------------------------------------------------------------------------
# Output: manifest, header, stamp

def header_text(measured):
    lines = ["// Generated by tools/testdata/generate.py: the packed sizes of the compressed test",
             "// archives, measured with the engine when the test data was generated.",
             "#pragma once", "", "#include <cstdint>", "",
             "namespace zolta {", "namespace test {", "namespace packed_sizes {", ""]
    for name in sorted(measured):
        lines.append("constexpr std::uint64_t %s = %d;" % (name, measured[name]))
    lines += ["", "} // namespace packed_sizes", "} // namespace test", "} // namespace zolta",
              ""]
    return "\n".join(lines)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as current:
            if current.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(tmp, path)


def stamp_value():
    digest = hashlib.sha256()
    for name in sorted(os.listdir(HERE)):
        if name.endswith(".py"):
            digest.update(name.encode() + b"\0" + read(os.path.join(HERE, name)) + b"\0")
    for line in tool_versions():
        digest.update(line.encode() + b"\0")
    return digest.hexdigest()


RANDOM_SALTED = {"test_archives/" + D_ENCRYPTED + "/encrypted.7z",
                 "test_archives/" + D_ENCRYPTED + "/encrypted.aes256.zip",
                 "test_archives/" + D_ENCRYPTED + "/encrypted.zipcrypto.zip",
                 "test_archives/" + D_HEADER_ENC + "/header_encrypted.7z"}


def manifest(root, measured):
    files = []
    base = os.path.join(root, "test_archives")
    for dirpath, _, filenames in os.walk(base):
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            data = read(path)
            relative = os.path.relpath(path, root)
            entry = {"path": relative, "size": len(data),
                     "sha256": hashlib.sha256(data).hexdigest()}
            if relative in RANDOM_SALTED:
                # The tool draws a fresh salt and IV each run: sizes and CRCs stay, bytes not.
                entry["byte_stable"] = False
            files.append(entry)
    files.sort(key=lambda entry: entry["path"])
    return {"epoch": EPOCH, "packed_sizes": measured, "files": files}


# ---------------------------------------------------------------------------------------------

def generate(data_dir, jobs):
    started = time.time()
    aes.self_test()
    rar.self_test()
    lzh.self_test()
    sources.check_unicode_names()

    data_dir = os.path.abspath(data_dir)
    tmp = data_dir + ".tmp"
    shutil.rmtree(tmp, ignore_errors=True)
    work = os.path.join(tmp, META_DIR, "work")
    os.makedirs(work)
    ctx = Context(tmp, work)
    for directory in ALL_DIRS:
        sources.make_dir(os.path.join(ctx.archives, directory))

    files = {name: sources.make_descriptor_file(name) for name in sources.DESCRIPTORS}
    sources.build_trees(work, files)
    sources.build_test_filesystem(os.path.join(tmp, "test_filesystem"), files)

    first, second = build_jobs()
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        for stage in (first, second):
            futures = [pool.submit(run_job, ctx, name, args) for name, args in stage]
            for future in futures:
                future.result()
        check_signatures(tmp)
        expected = expectations()
        results = [pool.submit(check_archive, tmp, exp) for exp in expected]
        checks = [pool.submit(check_nested, tmp)]
        checks += [pool.submit(check_wrong_formats, tmp, ext) for ext in SINGLE_FILE_TYPES]
        measured = {}
        errors = []
        for exp, future in zip(expected, results):
            try:
                packed = future.result()
                if exp.measured:
                    measured[exp.measured] = packed
            except GenerationError as error:
                errors.append(str(error))
        for future in checks:
            try:
                future.result()
            except GenerationError as error:
                errors.append(str(error))
        if errors:
            raise GenerationError("the engine disagrees with %d archives:\n  %s"
                                  % (len(errors), "\n  ".join(errors)))

    # Modes independent of the umask the tools ran under.
    for dirpath, dirnames, filenames in os.walk(ctx.archives):
        os.chmod(dirpath, 0o755)
        for name in filenames:
            os.chmod(os.path.join(dirpath, name), 0o644)
    shutil.rmtree(work)
    meta = os.path.join(tmp, META_DIR)
    with open(os.path.join(meta, MANIFEST_FILE), "w", encoding="utf-8") as out:
        json.dump(manifest(tmp, measured), out, indent=1, ensure_ascii=False, sort_keys=True)
    write_if_changed(os.path.join(meta, HEADER_FILE), header_text(measured))
    with open(os.path.join(meta, STAMP_FILE), "w") as out:
        out.write(stamp_value() + "\n")

    for path in (tmp, meta):
        os.chmod(path, 0o755)
    for name in os.listdir(meta):
        os.chmod(os.path.join(meta, name), 0o644)
    shutil.rmtree(data_dir, ignore_errors=True)
    os.replace(tmp, data_dir)
    print("test data generated in %s (%.1f s)" % (data_dir, time.time() - started))


def current_stamp(data_dir):
    try:
        with open(os.path.join(data_dir, META_DIR, STAMP_FILE)) as source:
            return source.read().strip()
    except OSError:
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data-dir", required=True)
    parser.add_argument("--header", help="where to put the C++ header of packed sizes")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--header-only", action="store_true",
                        help="do not generate; only copy the header of an existing tree")
    parser.add_argument("--force", action="store_true", help="generate even if up to date")
    options = parser.parse_args()
    try:
        # Two builds sharing one tree take turns.
        lock = open(os.path.abspath(options.data_dir) + ".lock", "w")
        fcntl.flock(lock, fcntl.LOCK_EX)
        stored = current_stamp(options.data_dir)
        if options.header_only:
            if stored is None:
                raise GenerationError("no generated test data in %s; build with "
                                      "ZOLTA_GENERATE_TEST_DATA=ON" % options.data_dir)
        elif options.force or stored != stamp_value():
            generate(options.data_dir, max(1, options.jobs))
        if options.header:
            with open(os.path.join(options.data_dir, META_DIR, HEADER_FILE),
                      encoding="utf-8") as source:
                write_if_changed(options.header, source.read())
    except (GenerationError, OSError, subprocess.SubprocessError) as error:
        print("test data generation FAILED: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
