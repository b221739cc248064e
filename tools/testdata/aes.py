"""AES encryption (128 and 256-bit keys) in CBC mode, for the RAR writers' test archives."""


def _xtime(value):
    value <<= 1
    return (value ^ 0x11b) if value & 0x100 else value


def _build_sbox():
    sbox = [0] * 256
    p = q = 1
    while True:
        # p runs through the multiplicative group, q through the inverses.
        p = p ^ _xtime(p)
        q ^= q << 1
        q ^= q << 2
        q ^= q << 4
        q &= 0xff
        if q & 0x80:
            q ^= 0x09
        x = q ^ ((q << 1) | (q >> 7)) ^ ((q << 2) | (q >> 6)) ^ ((q << 3) | (q >> 5)) \
            ^ ((q << 4) | (q >> 4))
        sbox[p] = (x ^ 0x63) & 0xff
        if p == 1:
            break
    sbox[0] = 0x63
    return sbox


SBOX = _build_sbox()


def _tables():
    t0 = []
    for value in SBOX:
        two = _xtime(value) & 0xff
        three = two ^ value
        t0.append((two << 24) | (value << 16) | (value << 8) | three)
    rotate = lambda word, n: ((word >> n) | (word << (32 - n))) & 0xffffffff
    return t0, [rotate(w, 8) for w in t0], [rotate(w, 16) for w in t0], [rotate(w, 24) for w in t0]


T0, T1, T2, T3 = _tables()


def expand_key(key):
    words = len(key) // 4
    if words not in (4, 8):
        raise ValueError("AES key must be 16 or 32 bytes")
    rounds = words + 6
    w = [int.from_bytes(key[4 * i:4 * i + 4], "big") for i in range(words)]
    rcon = 1
    for i in range(words, 4 * (rounds + 1)):
        t = w[i - 1]
        if i % words == 0:
            t = ((t << 8) | (t >> 24)) & 0xffffffff
            t = (SBOX[t >> 24] << 24) | (SBOX[(t >> 16) & 0xff] << 16) \
                | (SBOX[(t >> 8) & 0xff] << 8) | SBOX[t & 0xff]
            t ^= rcon << 24
            rcon = _xtime(rcon) & 0xff
        elif words > 6 and i % words == 4:
            t = (SBOX[t >> 24] << 24) | (SBOX[(t >> 16) & 0xff] << 16) \
                | (SBOX[(t >> 8) & 0xff] << 8) | SBOX[t & 0xff]
        w.append(w[i - words] ^ t)
    return [w[4 * r:4 * r + 4] for r in range(rounds + 1)]


def cbc_encrypt(key, iv, data):
    """AES-CBC of data zero-padded to whole blocks."""
    if len(data) % 16:
        data = data + bytes(16 - len(data) % 16)
    schedule = expand_key(key)
    first, middle, last = schedule[0], schedule[1:-1], schedule[-1]
    t0, t1, t2, t3, sbox = T0, T1, T2, T3, SBOX
    c0, c1, c2, c3 = (int.from_bytes(iv[i:i + 4], "big") for i in range(0, 16, 4))
    out = bytearray(len(data))
    from_bytes = int.from_bytes
    for offset in range(0, len(data), 16):
        s0 = from_bytes(data[offset:offset + 4], "big") ^ c0 ^ first[0]
        s1 = from_bytes(data[offset + 4:offset + 8], "big") ^ c1 ^ first[1]
        s2 = from_bytes(data[offset + 8:offset + 12], "big") ^ c2 ^ first[2]
        s3 = from_bytes(data[offset + 12:offset + 16], "big") ^ c3 ^ first[3]
        for k in middle:
            s0, s1, s2, s3 = (
                t0[s0 >> 24] ^ t1[(s1 >> 16) & 255] ^ t2[(s2 >> 8) & 255] ^ t3[s3 & 255] ^ k[0],
                t0[s1 >> 24] ^ t1[(s2 >> 16) & 255] ^ t2[(s3 >> 8) & 255] ^ t3[s0 & 255] ^ k[1],
                t0[s2 >> 24] ^ t1[(s3 >> 16) & 255] ^ t2[(s0 >> 8) & 255] ^ t3[s1 & 255] ^ k[2],
                t0[s3 >> 24] ^ t1[(s0 >> 16) & 255] ^ t2[(s1 >> 8) & 255] ^ t3[s2 & 255] ^ k[3])
        c0 = ((sbox[s0 >> 24] << 24) | (sbox[(s1 >> 16) & 255] << 16)
              | (sbox[(s2 >> 8) & 255] << 8) | sbox[s3 & 255]) ^ last[0]
        c1 = ((sbox[s1 >> 24] << 24) | (sbox[(s2 >> 16) & 255] << 16)
              | (sbox[(s3 >> 8) & 255] << 8) | sbox[s0 & 255]) ^ last[1]
        c2 = ((sbox[s2 >> 24] << 24) | (sbox[(s3 >> 16) & 255] << 16)
              | (sbox[(s0 >> 8) & 255] << 8) | sbox[s1 & 255]) ^ last[2]
        c3 = ((sbox[s3 >> 24] << 24) | (sbox[(s0 >> 16) & 255] << 16)
              | (sbox[(s1 >> 8) & 255] << 8) | sbox[s2 & 255]) ^ last[3]
        out[offset:offset + 16] = (c0.to_bytes(4, "big") + c1.to_bytes(4, "big")
                                   + c2.to_bytes(4, "big") + c3.to_bytes(4, "big"))
    return bytes(out)


def self_test():
    # FIPS-197 appendix C vectors.
    plain = bytes(range(0, 256, 17))
    c128 = cbc_encrypt(bytes(range(16)), bytes(16), plain)
    c256 = cbc_encrypt(bytes(range(32)), bytes(16), plain)
    if c128.hex() != "69c4e0d86a7b0430d8cdb78070b4c55a" \
            or c256.hex() != "8ea2b7ca516745bfeafc49904b496089":
        raise AssertionError("AES self-test failed")
