#!/usr/bin/env python3
"""Reference results of the number operators, computed with Python's big integers.

Writes one case per line: "op width lhs rhs expected", each value a string of binary digits
(0, 1, x, z) with the most significant digit first. Widths 1, 32, 64, 128, 129 and 300;
random operands with a fixed seed, edge values, and four-state operands."""

import random
import sys

WIDTHS = [1, 32, 64, 128, 129, 300]


def to_bits(value, width):
    return format(value & ((1 << width) - 1), "0%db" % width)


def known(bits):
    return all(c in "01" for c in bits)


def signed(value, width):
    return value - (1 << width) if value >> (width - 1) & 1 else value


def bitwise(op, a, b):
    out = []
    for x, y in zip(a, b):
        if op == "and":
            out.append("0" if "0" in (x, y) else "1" if x == y == "1" else "x")
        elif op == "or":
            out.append("1" if "1" in (x, y) else "0" if x == y == "0" else "x")
        else:
            out.append("x" if x in "xz" or y in "xz" else str(int(x) ^ int(y)))
    return "".join(out)


def truncdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def arith(op, w, a, b):
    """The result bits of an arithmetic or comparison operator, or None to skip the case."""
    mask = (1 << w) - 1
    if op == "not":
        return "".join({"0": "1", "1": "0"}.get(c, "x") for c in a)
    if op in ("and", "or", "xor"):
        return bitwise(op, a, b)
    if op == "eq":
        if any((x, y) in (("0", "1"), ("1", "0")) for x, y in zip(a, b)):
            return "0"
        return "x" if not (known(a) and known(b)) else "1"
    if not (known(a) and known(b)):
        if op in ("gt", "gts", "shl", "shr", "shrs"):
            return None  # position-dependent unknowns are covered by the unit tests
        return "x" * w
    x, y = int(a, 2), int(b, 2)
    sx, sy = signed(x, w), signed(y, w)
    if op == "add":
        return to_bits(x + y, w)
    if op == "sub":
        return to_bits(x - y, w)
    if op == "neg":
        return to_bits(-x, w)
    if op == "mul":
        return to_bits(x * y, w)
    if op == "muls":
        return to_bits(sx * sy, w)
    if op in ("div", "mod", "divs", "mods") and y == 0:
        return "x" * w
    if op == "div":
        return to_bits(x // y, w)
    if op == "mod":
        return to_bits(x % y, w)
    if op == "divs":
        return to_bits(truncdiv(sx, sy), w)
    if op == "mods":
        return to_bits(sx - truncdiv(sx, sy) * sy, w)
    if op == "gt":
        return "1" if x > y else "0"
    if op == "gts":
        return "1" if sx > sy else "0"
    amount = y % (w + 3)
    if op == "shl":
        return to_bits(x << amount, w)
    if op == "shr":
        return to_bits(x >> amount, w)
    if op == "shrs":
        return to_bits(sx >> amount, w)
    if op == "pow":
        return to_bits(pow(x, y % 70, 1 << w), w)
    raise ValueError(op)


OPS = ["add", "sub", "neg", "mul", "muls", "div", "mod", "divs", "mods", "and", "or", "xor", "not",
       "eq", "gt", "gts", "shl", "shr", "shrs", "pow"]


def operands(rng, w):
    edges = [0, 1, (1 << w) - 1, 1 << (w - 1), (1 << (w - 1)) - 1]
    for v in edges:
        yield to_bits(v, w)
    for _ in range(6):
        yield to_bits(rng.getrandbits(w), w)
    # A short value in a wide number exercises the one-word divisor path.
    yield to_bits(rng.getrandbits(min(w, 31)), w)
    # Four-state operands: a few x and z digits in a random value.
    for _ in range(2):
        bits = list(to_bits(rng.getrandbits(w), w))
        for _ in range(max(1, w // 40)):
            bits[rng.randrange(w)] = rng.choice("xz")
        yield "".join(bits)


def main():
    rng = random.Random(20261217)
    out = []
    for w in WIDTHS:
        values = list(operands(rng, w))
        for op in OPS:
            for _ in range(24):
                a, b = rng.choice(values), rng.choice(values)
                if op == "shl" or op == "shr" or op == "shrs":
                    b = to_bits(rng.randrange(w + 3), w) if w > 6 else b
                if op in ("neg", "not"):
                    b = a  # unary: the right operand is unused
                if op == "pow":
                    b = to_bits(rng.randrange(70), w) if w > 7 else b
                expected = arith(op, w, a, b)
                if expected is not None:
                    out.append("%s %d %s %s %s" % (op, w, a, b, expected))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
