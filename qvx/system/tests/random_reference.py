#!/usr/bin/env python3
"""Prints "value seed" for the first three $random(seed) calls from seeds 0 and 1, from the
published generator: seed = 69069 * seed + 1 (mod 2^32, 0 replaced by 259341593), the upper 23
bits as the mantissa of a float in [1, 2), scaled to the 32-bit signed range and floored."""
import math
import struct


def to_signed(u):
    u &= 0xFFFFFFFF
    return u - (1 << 32) if u & 0x80000000 else u


def step(seed):
    if seed == 0:
        seed = 259341593
    seed = to_signed(69069 * seed + 1)
    bits = ((seed & 0xFFFFFFFF) >> 9) | 0x3F800000
    c = struct.unpack("<f", struct.pack("<I", bits))[0]
    c = c + c * 2.0 ** -23
    lo, hi = -2147483648.0, 2147483647.0
    u = (hi - lo) * (c - 1.0) + lo
    r = (u + 2147483648.0) / 4294967295.0 * 4294967296.0 - 2147483648.0
    return math.floor(r), seed


for start in (0, 1):
    s = start
    for _ in range(3):
        v, s = step(s)
        print(v, s)
