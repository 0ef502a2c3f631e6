#pragma once
// Digit reading shared by the operator families of numbers (not for other folders).

#include "TqNumber.h"

// The digit of an operand at a position under the extension rule: above its width, 0 when
// its top bit is known, else the top bit's digit; an operand of width 0 reads 0.
inline char tqExtDigit(const TqNumber& num, int bit) {
    if (bit < num.width()) return num.bitIs(bit);
    if (num.width() <= 0) return '0';
    const char top = num.bitIs(num.width() - 1);
    return (top == 'x' || top == 'z') ? top : '0';
}
inline bool tqIsUnknown(char digit) { return digit == 'x' || digit == 'z'; }

// Word i of an operand under the extension rule (words past the operand's own read as
// its fill digit, and so do the unused bits of its top word).
inline NumberWord tqExtWord(const TqNumber& num, int i) {
    const int width = num.width();
    NumberWord fill{};
    if (width > 0) {
        const char top = num.bitIs(width - 1);
        if (top == 'x') fill = NumberWord{~0U, ~0U};
        if (top == 'z') fill = NumberWord{0, ~0U};
    }
    if (width <= 0 || i >= num.words()) return fill;
    NumberWord w = num.word(i);
    if (i == num.words() - 1 && width % 32) {
        const uint32_t mask = (1U << (width % 32)) - 1;
        w.value = (w.value & mask) | (fill.value & ~mask);
        w.xz = (w.xz & mask) | (fill.xz & ~mask);
    }
    return w;
}
