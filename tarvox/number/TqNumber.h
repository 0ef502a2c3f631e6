/*
 * Holds a compile-time constant of one of three kinds: a four-state bit vector of any width, a
 * real kept as its 64 bits in the same words, or a text string. The Kind decides which storage is
 * live. Each bit is a value/xz pair inside a NumberWord. Widths up to 128 bits use the four inline
 * words and wider ones use the heap vector, so every word access goes through words_(), which
 * picks the storage and stops on kinds that hold no words. Operators write into this number at its
 * own width, with operands passed read-only, and return this number so calls can chain. Run-wide
 * options reach every number through the one settings() object.
 */
#pragma once
// The compiler's constant: a four-state bit vector of any width, a real or a string. Values
// up to 128 bits live inline; wider ones in an owned word array. Every operator computes
// into this number from operands passed read-only and returns this number.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class FileLine;

// One 32-bit slice of a four-state value; a bit's digit is "01zx"[xz*2+value].
struct NumberWord final {
    // Known bits hold their value here; where xz is set, 1 means x and 0 means z.
    uint32_t value = 0;
    // Marks x or z bits: isAnyX tests xz & value, and isAnyZ tests xz & ~value.
    uint32_t xz = 0;
    // Compares both fields, so isEqOne and isCaseEq tell an x or z bit apart from a known 0 or 1.
    bool operator==(const NumberWord&) const = default;
};

// Settings the numbers read from the run: they are filled by the driver once the options
// are final and by the unknown-value pass when it has run.
struct TqNumberSettings final {
    // Read by setBitXOrZero to choose between writing '0' and 'x'.
    bool xsRemoved = false;          // out-of-range selects read 0 instead of x
    int maxNumWidth = 65536;         // "-max-num-width"
    uint32_t replicationLimit = 8192;  // "--replication-limit"; 0 means none
    std::string xAssign = "fast";    // "--x-assign"
};

// A number's meaning depends on m_kind. Word accessors and bit operators need LOGIC or DOUBLE, and
// text accessors need STRING.
class TqNumber final {
public:
    // UNINITIALIZED is the member default. opAssignNonXZ with ignoreXZ reads an UNINITIALIZED
    // source as zero, and word access on it reaches guardFailed.
    enum class Kind : uint8_t { UNINITIALIZED = 0, LOGIC = 1, DOUBLE = 2, STRING = 3 };
    // Empty tag that picks the text constructor over the (width, value) one.
    struct StringTag {};
    static constexpr int ATOREAL = -1;

    // One object shared by all numbers, so a change affects operations done after it, such as
    // setBitXOrZero.
    static TqNumberSettings& settings();

    // Construction
    TqNumber(FileLine* fl, int width, uint32_t value, bool sized = true);
    TqNumber(FileLine* fl, StringTag, const std::string& text);
    // An unsized one-bit zero.
    explicit TqNumber(FileLine* fl = nullptr) : TqNumber(fl, 1, 0, false) {}
    TqNumber(const TqNumber& other);
    TqNumber& operator=(const TqNumber& other);
    ~TqNumber() = default;
    static TqNumber makeDouble(FileLine* fl, double value);
    static TqNumber makeString(FileLine* fl, const std::string& text);
    // A number parsed from a literal text; messages are reported at fl.
    static TqNumber fromLiteral(FileLine* fl, const std::string& text);

    void init(FileLine* fl, int width, bool sized = true);
    void width(int newWidth);
    int width() const { return m_width; }
    // Rounds the width up to whole 32-bit words: 32 bits need 1 word, 33 need 2, and width 0 needs
    // none.
    int words() const { return (m_width + 31) / 32; }
    Kind kind() const { return m_kind; }
    bool isDouble() const { return m_kind == Kind::DOUBLE; }
    bool isString() const { return m_kind == Kind::STRING; }
    bool isLogic() const { return m_kind == Kind::LOGIC; }
    void setLogicKind();
    void setStringValue(const std::string& text);
    // Makes this number a STRING number holding the text (width and flags stay).
    TqNumber& makeStringValue(const std::string& text);
    FileLine* fileline() const { return m_fileLinep; }
    void fileline(FileLine* fl) { m_fileLinep = fl; }

    bool sized() const { return m_sized; }
    void sized(bool flag) { m_sized = flag; }
    bool isSigned() const { return m_signed; }
    void isSigned(bool flag) { m_signed = flag; }
    bool isNull() const { return m_isNull; }
    void isNull(bool flag) { m_isNull = flag; }
    bool isOneStep() const { return m_isOneStep; }
    void isOneStep(bool flag) { m_isOneStep = flag; }
    bool fromStringLiteral() const { return m_fromString; }
    bool unbasedUnsized() const { return m_unbasedUnsized; }
    void unbasedUnsized(bool flag) { m_unbasedUnsized = flag; }

    // Setters
    void setZero();
    void setOne();
    void setLong(uint32_t value);
    void setLongS(int32_t value);
    void setQuad(uint64_t value);
    void setAllBits1();
    void setAllBitsX();
    void setAllBitsZ();
    void setAllBitsXRemoved();
    void setMask(int nbits, int lsb = 0);
    void setBits(int lsb, int nbits, char digit);
    void setBit(int bit, char digit);
    void setBit0(int bit) { setBit(bit, '0'); }
    void setBit1(int bit) { setBit(bit, '1'); }
    void setBitZ(int bit) { setBit(bit, 'z'); }
    void setBitX(int bit) { setBit(bit, 'x'); }
    // Writes '0' instead of 'x' once settings().xsRemoved is set.
    void setBitXOrZero(int bit) { setBit(bit, settings().xsRemoved ? '0' : 'x'); }
    void setSingleBit(char digit);
    void setDouble(double value);

    // Bit accessors
    char bitIs(int bit) const;
    bool bitIs0(int bit) const;
    bool bitIs1(int bit) const;
    bool bitIsZ(int bit) const;
    bool bitIsXZ(int bit) const;
    bool bitIsX(int bit) const;
    bool bitIs1Extend(int bit) const;
    char bitIsExtend(int bit, int lbits) const;
    uint32_t edataWord(int i) const;
    uint8_t dataByte(int i) const;
    // i must be below words(). The read goes through words_(), so it stops on STRING and
    // UNINITIALIZED numbers.
    const NumberWord& word(int i) const { return words_()[i]; }

    // The word-wise operators end with this after writing whole 32-bit words at this number's
    // width.
    TqNumber& opCleanThis(bool warnOnTruncation = false);

    // Literals and text forms
    void parseLiteral(const char* text);
    std::string displayed(FileLine* fl, const std::string& format, char mode = ' ') const;
    std::string ascii(bool prefixed = true, bool cleanVerilog = false) const;
    std::string emitC() const;
    static std::string displayPad(size_t fieldWidth, char fill, bool left, const std::string& text);
    static bool isDisplayFormatChar(char letter, bool isScan = false);
    static std::string toDecimalU(const TqNumber& num);
    static std::string toDecimalS(const TqNumber& num);

    // Conversions and predicates
    uint32_t toUInt() const;
    int32_t toSInt() const;
    uint64_t toUQuad() const;
    int64_t toSQuad() const;
    double toDouble() const;
    std::string toString() const;
    uint32_t toHash() const;
    int widthToFit() const;
    int mostSetBitP1() const;
    int leastSetBitP1() const;
    static int highestSetBitInWord(uint32_t word);
    static int highestSetBitInQuad(uint64_t word);
    int countOnes() const;
    int countX(int lsb, int nbits) const;
    int countZ(int lsb, int nbits) const;
    int countBitsLike(const TqNumber& ctrl) const;
    int countBitsLike3(const TqNumber& c1, const TqNumber& c2, const TqNumber& c3) const;
    bool isEqZero() const;
    bool isNeqZero() const;
    bool isEqOne() const;
    bool isEqAllOnes(int n = 0) const;
    bool isAnyXZ() const;
    bool isAnyX() const;
    bool isAnyZ() const;
    // isAnyX and isAnyZ both answer false for non-LOGIC kinds, so only a LOGIC number can be
    // four-state.
    bool isFourState() const { return isAnyX() || isAnyZ(); }
    bool isAllX() const;
    bool isAllZ() const;
    bool isBitsZero(int msb, int lsb) const;
    bool fitsInUInt() const;
    bool isCaseEq(const TqNumber& rhs) const;
    bool keyLess(const TqNumber& rhs) const;

    TqNumber& opCaseEq(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opIsUnknown(const TqNumber& lhs);
    TqNumber& opAssign(const TqNumber& rhs);
    TqNumber& opAssignNonXZ(const TqNumber& rhs, bool ignoreXZ = true);

    // Real operators
    TqNumber& opEqD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opNeqD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opGtD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opGteD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLtD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLteD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opNegateD(const TqNumber& lhs);
    TqNumber& opAddD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opSubD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opMulD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opDivD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opPowD(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opRToIS(const TqNumber& lhs);
    TqNumber& opRToIRoundS(const TqNumber& lhs);
    TqNumber& opRealToBits(const TqNumber& lhs);
    TqNumber& opBitsToRealD(const TqNumber& lhs);
    static bool epsilonEqual(double a, double b);
    static bool epsilonIntegral(double x);
    static void selfTest();

    // Bitwise, reductions, bit classes
    TqNumber& opNot(const TqNumber& lhs);
    TqNumber& opAnd(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opOr(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opXor(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opRedAnd(const TqNumber& lhs);
    TqNumber& opRedOr(const TqNumber& lhs);
    TqNumber& opRedXor(const TqNumber& lhs);
    TqNumber& opBitsNonX(const TqNumber& lhs);
    TqNumber& opBitsOne(const TqNumber& lhs);
    TqNumber& opBitsXZ(const TqNumber& lhs);
    TqNumber& opBitsZ(const TqNumber& lhs);
    TqNumber& opBufIf1(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opOneHot(const TqNumber& lhs);
    TqNumber& opOneHot0(const TqNumber& lhs);
    TqNumber& opCountOnes(const TqNumber& lhs);
    TqNumber& opCountBits(const TqNumber& expr, const TqNumber& c1, const TqNumber& c2, const TqNumber& c3);
    TqNumber& opCLog2(const TqNumber& lhs);
    TqNumber& opMostSetBitP1(const TqNumber& lhs);

    // Selection and friends
    TqNumber& opSel(const TqNumber& lhs, int msb, int lsb);
    // Takes the low width bits: width 8 selects bits 7..0.
    TqNumber& opSel(const TqNumber& lhs, int width) { return opSel(lhs, width - 1, 0); }
    TqNumber& opSel(const TqNumber& lhs, const TqNumber& msb, const TqNumber& lsb);
    TqNumber& opSelInto(const TqNumber& lhs, int lsb, int width);
    TqNumber& opSelInto(const TqNumber& lhs, const TqNumber& lsb, int width);
    TqNumber& opConcat(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opRepl(const TqNumber& lhs, uint32_t count);
    TqNumber& opRepl(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opStreamL(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opExtendS(const TqNumber& lhs, int lbits);
    // Shares opExtendS's body.
    TqNumber& opExtendXZ(const TqNumber& lhs, int lbits) { return opExtendS(lhs, lbits); }

    // Comparison and logical
    TqNumber& opEq(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opNeq(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opCaseNeq(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opWildEq(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opWildNeq(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opGt(const TqNumber& lhs, const TqNumber& rhs);
    // a < b is computed as b > a by swapping the operands. The <= and signed forms below do the
    // same.
    TqNumber& opLt(const TqNumber& lhs, const TqNumber& rhs) { return opGt(rhs, lhs); }
    TqNumber& opGte(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLte(const TqNumber& lhs, const TqNumber& rhs) { return opGte(rhs, lhs); }
    TqNumber& opGtS(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLtS(const TqNumber& lhs, const TqNumber& rhs) { return opGtS(rhs, lhs); }
    TqNumber& opGteS(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLteS(const TqNumber& lhs, const TqNumber& rhs) { return opGteS(rhs, lhs); }
    TqNumber& opLogNot(const TqNumber& lhs);
    TqNumber& opLogAnd(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLogOr(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLogIf(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLogEq(const TqNumber& lhs, const TqNumber& rhs);

    // Shifts
    TqNumber& opShiftL(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opShiftR(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opShiftRS(const TqNumber& lhs, const TqNumber& rhs, uint32_t lbits);

    // Arithmetic
    TqNumber& opNegate(const TqNumber& lhs);
    TqNumber& opAdd(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opSub(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opMul(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opMulS(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opDiv(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opDivS(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opModDiv(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opModDivS(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opModDivGuts(const TqNumber& lhs, const TqNumber& rhs, bool isModulus);
    TqNumber& opPow(const TqNumber& lhs, const TqNumber& rhs, bool lhsSigned = false, bool rhsSigned = false);
    // These variants only fix which operands opPow reads as signed: SU means lhs signed and rhs
    // unsigned.
    TqNumber& opPowSU(const TqNumber& lhs, const TqNumber& rhs) { return opPow(lhs, rhs, true, false); }
    TqNumber& opPowSS(const TqNumber& lhs, const TqNumber& rhs) { return opPow(lhs, rhs, true, true); }
    TqNumber& opPowUS(const TqNumber& lhs, const TqNumber& rhs) { return opPow(lhs, rhs, false, true); }
    TqNumber& opIToRD(const TqNumber& lhs, bool isSigned = false);

    // Strings
    TqNumber& opEqN(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opNeqN(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opGtN(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opGteN(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLtN(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLteN(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opConcatN(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opReplN(const TqNumber& lhs, uint32_t count);
    TqNumber& opReplN(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opLenN(const TqNumber& lhs);
    TqNumber& opGetcN(const TqNumber& lhs, const TqNumber& rhs);
    TqNumber& opPutcN(const TqNumber& lhs, const TqNumber& rhs, const TqNumber& ths);
    TqNumber& opSubstrN(const TqNumber& lhs, const TqNumber& rhs, const TqNumber& ths);
    TqNumber& opToLowerN(const TqNumber& lhs);
    TqNumber& opToUpperN(const TqNumber& lhs);
    TqNumber& opCompareNN(const TqNumber& lhs, const TqNumber& rhs, bool ignoreCase);
    TqNumber& opAtoN(const TqNumber& lhs, int base);
    TqNumber& opNToI(const TqNumber& lhs);

    // Messages about this number: at its position when it has one.
    void tqerrorEnd(std::ostringstream& str) const;
    [[noreturn]] void tqerrorEndFatal(std::ostringstream& str) const;
    [[noreturn]] void fatal(const std::string& text) const;
    void error(const std::string& text) const;
    static int numberDebugLevel();

    // Operation contract checks, shared by every operator family.
    void checkDistinct(const TqNumber& a) const;
    void checkLogic(const TqNumber& a) const;
    void checkDouble(const TqNumber& a) const;
    void checkStringArg(const TqNumber& a) const;
    // The contract's checks of a two-operand logic operator, in the contract's order.
    void checkLogicOperands(const TqNumber& lhs, const TqNumber& rhs) const;
    // All x when either operand has an x or z bit; true when that decided the result.
    bool allXIfUnknown(const TqNumber& lhs, const TqNumber& rhs);

private:
    // Word storage behind the accessor guard; inline, as every operator reads through it.
    NumberWord* words_() {
        if (m_kind != Kind::LOGIC && m_kind != Kind::DOUBLE) guardFailed();
        return isHeap() ? m_heap.data() : m_inline;
    }
    // Const twin of words_() with the same guard.
    const NumberWord* words_() const {
        if (m_kind != Kind::LOGIC && m_kind != Kind::DOUBLE) guardFailed();
        return isHeap() ? m_heap.data() : m_inline;
    }
    // The kind check alone, for readers that go on to use bitIs instead of raw words.
    void guardNum() const {
        if (m_kind != Kind::LOGIC && m_kind != Kind::DOUBLE) guardFailed();
    }
    // Never returns, so words_() can hand out a pointer knowing the kind holds words.
    [[noreturn]] void guardFailed() const;
    const std::string& str() const;
    // Storage follows the width alone. Past 128 bits (four inline words) the words live in m_heap,
    // so a width change across 128 moves where words are read.
    bool isHeap() const { return m_width > 128; }
    int32_t indexSigned() const;  // an index operand, sign-extended when signed

    NumberWord m_inline[4]{};
    // Live only while m_width is above 128.
    std::vector<NumberWord> m_heap;
    // Text of a STRING number. opAssignNonXZ replaces it when this number is a string.
    std::string m_string;
    int m_width = 0;
    // Selects the live storage: the words for LOGIC and DOUBLE, and m_string for STRING.
    Kind m_kind = Kind::UNINITIALIZED;
    bool m_sized = false;
    bool m_signed = false;
    bool m_isOneStep = false;
    bool m_isNull = false;
    bool m_fromString = false;
    bool m_unbasedUnsized = false;
    // Not owned. It is the position for messages, and temp() copies it into temporaries.
    FileLine* m_fileLinep = nullptr;
};

// Prints a number in the debug traces, such as those built by debugOp.
std::ostream& operator<<(std::ostream& os, const TqNumber& num);
