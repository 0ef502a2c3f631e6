#!/usr/bin/env python3
"""Reads the VCD of vcd_counter.qvx and checks it against the counter worked out by hand:
clk = (t // 5) % 2, count = number of rising edges (at 5, 15, 25, ...) up to t, modulo 16,
and both x while dumping is off from 42 to 72. Prints "ok" or the first difference."""
import sys


def fail(msg):
    print(msg)
    sys.exit(1)


def main(path):
    tokens = open(path).read().split()
    pos = 0
    ids = {}
    scopes = []
    timescale = None
    while True:
        if pos >= len(tokens):
            fail("no $enddefinitions")
        tok = tokens[pos]
        if tok == "$enddefinitions":
            pos += 2
            break
        if tok == "$timescale":
            timescale = tokens[pos + 1]
        elif tok == "$scope":
            scopes.append(tokens[pos + 2])
        elif tok == "$var":
            _, kind, width, ident, name = tokens[pos:pos + 5]
            ids[ident] = (".".join(scopes + [name]), int(width))
        # Skip to the end of this section.
        while tokens[pos] != "$end":
            pos += 1
        pos += 1
    if timescale != "1ns":
        fail("timescale %r" % timescale)
    names = sorted(n for n, _ in ids.values())
    if names != ["counter.clk", "counter.count"]:
        fail("variables %r" % names)
    values = {}
    time = None
    checked = 0

    def check_time(t):
        nonlocal checked
        if t is None:
            return
        off = 42 <= t < 72
        want_clk = "x" if off else str((t // 5) % 2)
        want_count = "xxxx" if off else format(((t + 5) // 10) % 16, "04b")
        got = (values.get("counter.clk"), values.get("counter.count"))
        if got != (want_clk, want_count):
            fail("at %d: clk,count = %r, expected %r" % (t, got, (want_clk, want_count)))
        checked += 1

    while pos < len(tokens):
        tok = tokens[pos]
        pos += 1
        if tok.startswith("#"):
            check_time(time)
            t = int(tok[1:])
            if time is not None and t <= time:
                fail("time %d after %d" % (t, time))
            time = t
        elif tok in ("$dumpvars", "$dumpoff", "$dumpon", "$dumpall", "$end"):
            pass
        elif tok[0] in "bB":
            ident = tokens[pos]
            pos += 1
            name, width = ids[ident]
            bits = tok[1:]
            if len(bits) != width:
                fail("width of %s: %s" % (name, tok))
            values[name] = bits
        elif tok[0] in "01xzXZ":
            name, _ = ids[tok[1:]]
            values[name] = tok[0]
        else:
            fail("unexpected token %r" % tok)
    check_time(time)
    if time != 100 or checked < 15:
        fail("ended at %r after %d checked times" % (time, checked))
    print("ok")


main(sys.argv[1])
