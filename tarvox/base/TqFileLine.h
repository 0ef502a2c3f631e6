/*
 * Describes a source span compactly: each FileLine packs a first line, a 16-bit line offset and
 * two 24-bit columns, and names its file and its message-enable set by 16-bit indices into the
 * process-wide FileLineSingleton. The source text itself lives in a FileLineContents, which
 * FileLine reaches through m_contentp as a friend class. Enable sets are handled only by index:
 * msgEnSetBit, msgEnReplaceControl and msgEnIntersect take indices and return indices. m_setIndex
 * maps each set's content to its index, so equal sets share one index and one stored copy.
 */
#pragma once
// Source positions: the position of every token, node and message, with its shared source
// text, the process-wide file-name table, and the interned per-position message enables.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TqError.h"
#include "TqThreadPool.h"

//######################################################################
// Message-enable sets

class MsgEnBitSet final {
public:
    // Selects one of the two halves; a code counts as enabled only when its bit is set in both
    // halves (see enabled below).
    enum class Subset : uint8_t { Code = 0, Control = 1 };

    // One bit per diagnostic code.
    class Half final {
    public:
        // code >> 6 picks the word and code & 63 the bit, so code 70 is bit 6 of word 1; with
        // three words, codes must be below 192 to stay inside the array.
        bool test(int code) const { return (words[code >> 6] >> (code & 63)) & 1u; }
        void set(int code, bool flag) {
            const uint64_t bit = uint64_t{1} << (code & 63);
            // Only the one bit changes, whatever flag is; the other 63 bits of the word keep their
            // values.
            words[code >> 6] = flag ? (words[code >> 6] | bit) : (words[code >> 6] & ~bit);
        }
        // Word-by-word AND, so a code stays set only where both operands have it set.
        Half operator&(const Half& other) const {
            Half out;
            for (size_t i = 0; i < words.size(); ++i) out.words[i] = words[i] & other.words[i];
            return out;
        }
        bool operator==(const Half& other) const = default;
        std::array<uint64_t, 3> words{};
    };

    Half codeEnables;
    Half controlEnables;

    Half& half(Subset subset) { return subset == Subset::Code ? codeEnables : controlEnables; }
    const Half& half(Subset subset) const {
        return subset == Subset::Code ? codeEnables : controlEnables;
    }
    bool enabled(TqErrorCode code) const {
        return codeEnables.test(code) && controlEnables.test(code);
    }
    bool operator==(const MsgEnBitSet& other) const = default;
    size_t hash() const;
};

//######################################################################
// File languages

class LanguageCode final {
public:
    enum en : uint8_t {
        ERROR,
        L1364_1995,
        L1364_2001,
        L1364_2005,
        L1800_2005,
        L1800_2009,
        L1800_2012,
        L1800_2017,
        L1800_2023,
    };
    // A default-constructed LanguageCode is the last enumerator; ERROR is 0.
    en m_e = L1800_2023;
    constexpr LanguageCode() = default;
    // Left implicit so that a plain enumerator can be passed wherever a LanguageCode is expected.
    constexpr LanguageCode(en e) : m_e{e} {}  // NOLINT
    constexpr operator en() const { return m_e; }
    const char* ascii() const;
};

//######################################################################
// Shared source text of one stream

class FileLineContents final {
public:
    FileLineContents();
    void appendText(std::string_view text);
    std::string lineText(int lineno) const;
    int32_t id() const { return m_id; }
    size_t lineCount() const { return m_lines.size(); }

private:
    friend class FileLine;
    int32_t m_id;
    // Starts at one for the holder that created the contents; it is atomic so it can be changed
    // without a lock.
    std::atomic<uint64_t> m_refCount{1};
    // One string per stored line; lineCount() is this vector's size.
    std::vector<std::string> m_lines;
};

std::ostream& operator<<(std::ostream& os, const FileLineContents* contentsp);

class FileLine;

//######################################################################
// Process-wide tables shared by all positions

class FileLineSingleton final {
public:
    FileLineSingleton() = default;
    FileLineSingleton(const FileLineSingleton&) = delete;
    FileLineSingleton& operator=(const FileLineSingleton&) = delete;

    // Returns the index already stored for the name, or a new one. m_nameIndex maps name to index,
    // and m_names and m_languages are looked up by that index, so a uint16_t index allows at most
    // 65536 names.
    uint16_t filenameIndex(const std::string& filename);
    const std::string& filenameFromIndex(uint16_t index) const { return m_names[index]; }
    LanguageCode& language(uint16_t index) { return m_languages[index]; }
    size_t filenameCount() const { return m_names.size(); }
    void writeFilesJson(std::ostream& os);
    void addStatistics();

    uint16_t addMsgEnBitSet(const MsgEnBitSet& bitSet);
    uint16_t defaultMsgEnIndex();
    uint16_t msgEnSetBit(uint16_t index, MsgEnBitSet::Subset subset, TqErrorCode code, bool flag);
    uint16_t msgEnReplaceControl(uint16_t index, const MsgEnBitSet::Half& control);
    uint16_t msgEnIntersect(uint16_t first, uint16_t second);
    const MsgEnBitSet& msgEn(uint16_t index) const;
    // Read with acquire ordering and without m_lock, so it can be called while another thread is
    // adding sets.
    size_t msgEnCount() const { return m_setCount.load(std::memory_order_acquire); }

private:
    struct SetHash {
        size_t operator()(const MsgEnBitSet& bitSet) const { return bitSet.hash(); }
    };
    // m_chunks has 65536 / 256 = 256 slots, each pointing to a block of CHUNK sets, which is
    // enough for every uint16_t index.
    static constexpr size_t CHUNK = 256;

    TqMutex m_lock;
    std::map<std::string, uint16_t> m_nameIndex;
    std::vector<std::string> m_names;
    std::vector<LanguageCode> m_languages;
    // Content-to-index map for interning, hashed through MsgEnBitSet::hash; lookups go through it
    // before a new index is handed out.
    std::unordered_map<MsgEnBitSet, uint16_t, SetHash> m_setIndex;
    // Stored sets never move: readers take no lock while another thread appends.
    std::array<std::atomic<MsgEnBitSet*>, 65536 / CHUNK> m_chunks{};
    // Owns the blocks of sets.
    std::vector<std::unique_ptr<MsgEnBitSet[]>> m_chunkOwners;
    std::atomic<uint32_t> m_setCount{0};
};

//######################################################################
// A source position

class FileLine final {
public:
    explicit FileLine(const std::string& filename);
    FileLine(const FileLine& other);
    FileLine& operator=(const FileLine& other);
    ~FileLine();

    static FileLineSingleton& singleton();
    static FileLine& defaultPosition();

    // Copies for new nodes and tokens: consecutive equal requests share one copy.
    FileLine* copyOrReuse() const;
    void applyControlRules();
    FileLine* copyOrReuseApplied();

    // Source text
    void startNewContents();
    FileLineContents* contentsp() const { return m_contentp; }
    std::string sourceText() const;
    std::string sourceBefore(int column) const;
    std::string sourceLineShown() const;

    // Token and line tracking
    void startToken();
    void advanceToken(const char* textp, size_t size, bool trackLines);
    void nextLine();
    void parseLineDirective(const char* textp, int& linenoOut, std::string& filenameOut, int& levelOut);
    void applyLineDirective(const char* textp, int& levelOut);

    // Accessors
    const std::string& filename() const { return singleton().filenameFromIndex(m_fileIndex); }
    uint16_t filenameIndex() const { return m_fileIndex; }
    void filename(const std::string& name) { m_fileIndex = singleton().filenameIndex(name); }
    int firstLine() const { return m_firstLine; }
    int lastLine() const {
        // The sum is done in uint32_t so that it wraps instead of overflowing a signed int; for
        // example, firstLine 10 with offset 3 gives 13.
        return static_cast<int>(static_cast<uint32_t>(m_firstLine) + static_cast<uint32_t>(m_lastLineOffset));
    }
    int firstColumn() const { return static_cast<int>(m_firstColumn); }
    int lastColumn() const { return static_cast<int>(m_lastColumn); }
    // Only 16 bits are stored, so lastLineOffset(70000) reads back as 4464.
    int lastLineOffset() const { return static_cast<int>(m_lastLineOffset); }
    int contentLineno() const { return static_cast<int>(m_contentLine); }
    uint32_t tokenNumber() const { return m_tokenNumber; }
    FileLine* parent() const { return m_parentp; }
    void parent(FileLine* parentp) { m_parentp = parentp; }
    bool waived() const { return m_waived; }
    // Resets the offset, so after this call the span begins and ends on the given line.
    void lineno(int line) {
        m_firstLine = line;
        m_lastLineOffset = 0;
    }
    // Columns are masked to 24 bits: the largest value that is kept is 16777215, and 16777216
    // reads back as 0.
    void firstColumn(int column) { m_firstColumn = static_cast<uint32_t>(column) & 0xffffffu; }
    void lastColumn(int column) { m_lastColumn = static_cast<uint32_t>(column) & 0xffffffu; }
    void lastLineOffset(int offset) { m_lastLineOffset = static_cast<uint16_t>(offset); }
    // Masked to 31 bits so that it fits next to the one-bit m_waived flag in the same 32-bit word.
    void contentLineno(int line) { m_contentLine = static_cast<uint32_t>(line) & 0x7fffffffu; }
    uint16_t enableSetIndex() const { return m_enableSetIndex; }
    const MsgEnBitSet& msgEn() const { return singleton().msgEn(m_enableSetIndex); }
    // The index must be one the singleton has handed out, because msgEn() looks the set up by it.
    void setMsgEnIndex(uint16_t index) { m_enableSetIndex = index; }
    bool operator==(const FileLine& other) const;

    // Text forms
    std::string locationStr() const;
    std::string debugLocationStr() const;
    std::string fileBaseName() const;
    std::string fileStem() const;
    static std::string fileLetters(uint16_t index);
    std::string columnLetters() const;
    std::string profileName() const;
    std::string lineDirectiveText(int level) const;

    // Message enables
    bool warnIsOff(TqErrorCode code) const;
    void setCodeEnabled(TqErrorCode code, bool flag);
    std::string setEnablesFromList(const std::string& names, bool turnOff);
    void intersectEnables(const FileLine& other);
    // Each of these four checks a code through MsgEnBitSet::enabled, so a cleared bit in either
    // half turns the feature off.
    bool coverageEnabled() const { return msgEn().enabled(TqErrorCode::I_COVERAGE); }
    bool cellDefineEnabled() const { return msgEn().enabled(TqErrorCode::I_CELLDEFINE); }
    bool timingEnabled() const { return msgEn().enabled(TqErrorCode::I_TIMING); }
    bool tracingEnabled() const { return msgEn().enabled(TqErrorCode::I_TRACING); }

    // Texts for messages
    std::string warnContext() const;
    std::string warnContextPrimary() const;
    std::string warnContextParent() const;
    std::string warnMore() const;
    std::string warnOther() const;

    // Ends the open message at this position.
    void tqerrorEnd(std::ostringstream& str, const std::string& extra = "");
    [[noreturn]] void tqerrorEndFatal(std::ostringstream& str);

private:
    struct DefaultTag {};
    explicit FileLine(DefaultTag);
    void releaseContents();
    void incLastLineOffset();

    // Indices into the singleton's enable-set and file-name tables, 16 bits each.
    uint16_t m_enableSetIndex = 0;
    uint16_t m_fileIndex = 0;
    uint32_t m_waived : 1 = 0;
    uint32_t m_contentLine : 31 = 0;
    uint32_t m_tokenNumber = 0;
    int32_t m_firstLine = 0;
    // Columns and the line offset share one word: positions are made for every token.
    uint64_t m_firstColumn : 24 = 0;
    uint64_t m_lastColumn : 24 = 0;
    uint64_t m_lastLineOffset : 16 = 0;
    FileLineContents* m_contentp = nullptr;
    FileLine* m_parentp = nullptr;
};

// Writes the location and ": "; the stream's formatting is left as it was.
std::ostream& operator<<(std::ostream& os, const FileLine* filelinep);
// On a 64-bit target the fields add up to 2 + 2 + 4 + 4 + 4 + 8 + 8 + 8 = 40 bytes.
static_assert(sizeof(FileLine) <= 40, "positions are made for every token and node: keep them small");
