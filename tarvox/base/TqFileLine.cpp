// Source positions, their shared source text, the file-name table, the interned message
// enables, and the texts and end that positions contribute to messages.

#include "TqFileLine.h"

#include <iostream>

#include "TqControl.h"
#include "TqFile.h"
#include "TqGlobal.h"
#include "TqOs.h"
#include "TqStats.h"
#include "TqString.h"
#include "TqWaiver.h"

namespace {

// Debug level under the name "TqFileLine"; level 9 or more makes appendText and lineText trace
// every line they store or hand out, and any nonzero level makes failed lookups return visible
// error text.
TqDebugLevel s_debugLevel{"TqFileLine"};
// Process-wide token counter starting at 1, advanced once per advanceToken call, so each token
// gets its own number.
uint32_t s_tokenNumber = 1;
// Atomic so concurrently built contents still get distinct ids; ids start at 1, which keeps the
// "ct0" printed for a null pointer apart from any real contents.
std::atomic<int32_t> s_contentsId{1};

// The same six characters isspace accepts in the C locale, tested without depending on the current
// locale.
bool isSpaceChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// When true, lookups that find no text return an error string instead of an empty one.
bool debugOrCheck() { return s_debugLevel.level() != 0 || tqGlobal.opt.debugCheck; }

}  // namespace

//######################################################################
// MsgEnBitSet and languages

size_t MsgEnBitSet::hash() const {
    uint64_t h = 0;
    // Each 64-bit word of both halves is xored in, multiplied and mixed with the earlier hash
    // shifted right, so the high bits feed back in; equal sets always give equal hashes.
    for (const uint64_t w : codeEnables.words) h = (h ^ w) * 0x100000001b3ULL + (h >> 29);
    for (const uint64_t w : controlEnables.words) h = (h ^ w) * 0x100000001b3ULL + (h >> 29);
    return static_cast<size_t>(h);
}

const char* LanguageCode::ascii() const {
    static constexpr const char* names[] = {" ERROR",    "1364-1995", "1364-2001",
                                            "1364-2005", "1800-2005", "1800-2009",
                                            "1800-2012", "1800-2017", "1800-2023"};
    // Indexed directly by the enum value, so the table order must follow the enum order, with the
    // error entry at zero.
    return names[m_e];
}

//######################################################################
// FileLineContents

FileLineContents::FileLineContents() : m_id{s_contentsId.fetch_add(1)} {}

// Keeps an empty line at index 0 so source lines count from 1, and keeps the last element as the
// unfinished line. Appending "ab\ncd" to empty contents gives ["", "ab\n", "cd"]; appending "e\n"
// after that gives ["", "ab\n", "cde\n", ""].
void FileLineContents::appendText(std::string_view text) {
    if (m_lines.empty()) {
        m_lines.emplace_back();
        m_lines.emplace_back();
    }
    // The unfinished line from earlier chunks is joined with the new text, so a line split across
    // two chunks is stored as one.
    std::string leftover = std::move(m_lines.back());
    m_lines.pop_back();
    leftover += text;
    size_t start = 0;
    size_t nl;
    while ((nl = leftover.find('\n', start)) != std::string::npos) {
        // Each complete line is stored with its newline.
        m_lines.push_back(leftover.substr(start, nl + 1 - start));
        if (s_debugLevel.level() >= 9) {
            TqError::debugLine("TqFileLine", 184,
                               "PushStream[ct" + std::to_string(m_id) + "+"
                                   + std::to_string(m_lines.size() - 1) + "]: " + m_lines.back());
        }
        start = nl + 1;
    }
    // Whatever follows the last newline, possibly nothing, becomes the new unfinished line.
    m_lines.push_back(leftover.substr(start));
}

std::string FileLineContents::lineText(int lineno) const {
    // Negative numbers and numbers past the stored lines never index the vector; index 0 is the
    // empty placeholder.
    if (lineno < 0 || static_cast<size_t>(lineno) >= m_lines.size()) {
        if (debugOrCheck()) {
            return "%Error-internal-contents-bad-ct" + std::to_string(m_id) + "-ln" + std::to_string(lineno);
        }
        return "";
    }
    const std::string& text = m_lines[static_cast<size_t>(lineno)];
    if (s_debugLevel.level() >= 9) {
        TqError::debugLine("TqFileLine", 205,
                           "Get Stream[ct" + std::to_string(m_id) + "+" + std::to_string(lineno) + "]: " + text);
    }
    return text;
}

std::ostream& operator<<(std::ostream& os, const FileLineContents* contentsp) {
    // A null pointer prints as "ct0".
    os << "ct" << (contentsp ? contentsp->id() : 0);
    return os;
}

//######################################################################
// FileLineSingleton

uint16_t FileLineSingleton::filenameIndex(const std::string& filename) {
    // Repeated names get back their first index; m_names and m_languages are parallel vectors
    // indexed by the same number, and each new file starts as 1800-2023.
    const auto it = m_nameIndex.find(filename);
    if (it != m_nameIndex.end()) return it->second;
    const size_t index = m_names.size();
    // Indexes must fit in uint16_t, so 65536 names (0 to 65535) are allowed and the next new name
    // is fatal.
    if (index > 65535) TQ_FATAL_SRC("TqFileLine", "Too many input files (" << index << "+).");
    m_nameIndex.emplace(filename, static_cast<uint16_t>(index));
    m_names.push_back(filename);
    m_languages.emplace_back(LanguageCode::L1800_2023);
    return static_cast<uint16_t>(index);
}

void FileLineSingleton::writeFilesJson(std::ostream& os) {
    os << "\"files\": {";
    std::string sep = "\n  ";
    for (const auto& [name, index] : m_nameIndex) {
        std::string shown = name;
        // The configured standard package and waiver files are shown under fixed placeholder
        // names; their real paths are still written as realpath.
        if (!tqGlobal.opt.stdPackagePath.empty() && name == tqGlobal.opt.stdPackagePath) {
            shown = "<tarvoxed_std>";
        } else if (!tqGlobal.opt.stdWaiverPath.empty() && name == tqGlobal.opt.stdWaiverPath) {
            shown = "<tarvoxed_std_waiver>";
        }
        // Names are escaped for JSON so that any file name gives a valid document.
        os << sep << "\"" << FileLine::fileLetters(index) << "\": {"
           << "\"filename\":\"" << TqOutJsonFile::escape(shown) << "\", "
           << "\"realpath\":\"" << TqOutJsonFile::escape(TqOs::filenameRealPath(name)) << "\", "
           << "\"language\":\"" << m_languages[index].ascii() << "\"}";
        // Only the first entry uses the bare newline, so entries are separated by commas with none
        // after the last.
        sep = ",\n  ";
    }
    os << "\n }";
}

void FileLineSingleton::addStatistics() {
    // Each statistic is recorded only when its count is nonzero.
    if (!m_names.empty()) TqStats::addStat("FileLines, Number of filenames", static_cast<double>(m_names.size()));
    if (msgEnCount()) TqStats::addStat("FileLines, Message enable sets", static_cast<double>(msgEnCount()));
}

uint16_t FileLineSingleton::addMsgEnBitSet(const MsgEnBitSet& bitSet) {
    // Interns sets under the lock. Sets live in fixed chunks that are never moved, so references
    // returned by msgEn stay valid and readers need no lock.
    TqScopedLock lock{m_lock};
    const auto it = m_setIndex.find(bitSet);
    if (it != m_setIndex.end()) return it->second;
    const uint32_t index = m_setCount.load(std::memory_order_relaxed);
    if (index > 65535) {
        // The lock is released before the fatal report, so the report runs without holding it.
        lock.unlock();
        TQ_FATAL_SRC("TqFileLine", "Too many unique message enable sets (" << index << "+).");
    }
    // Index i lives at slot i % CHUNK of chunk i / CHUNK.
    const size_t chunk = index / CHUNK;
    MsgEnBitSet* chunkp = m_chunks[chunk].load(std::memory_order_relaxed);
    if (!chunkp) {
        // m_chunkOwners owns each array; m_chunks keeps the raw pointer that lock-free readers
        // load.
        m_chunkOwners.emplace_back(new MsgEnBitSet[CHUNK]);
        chunkp = m_chunkOwners.back().get();
        m_chunks[chunk].store(chunkp, std::memory_order_release);
    }
    chunkp[index % CHUNK] = bitSet;
    m_setIndex.emplace(bitSet, static_cast<uint16_t>(index));
    // The count is published with release only after the set is stored, so a reader that sees
    // index + 1 also sees the set.
    m_setCount.store(index + 1, std::memory_order_release);
    return static_cast<uint16_t>(index);
}

const MsgEnBitSet& FileLineSingleton::msgEn(uint16_t index) const {
    // Indexes at or above the published count are reported as internal errors.
    if (index >= msgEnCount()) {
        TqError::internalError("TqFileLine", __LINE__, "Message enable set index out of range");
    }
    return m_chunks[index / CHUNK].load(std::memory_order_acquire)[index % CHUNK];
}

uint16_t FileLineSingleton::defaultMsgEnIndex() {
    MsgEnBitSet bitSet;
    // Code enables follow each code's default-off flag, and control enables start all on;
    // interning makes repeated calls return the same index.
    for (int code = 0; code < TqErrorCode::MAX; ++code) {
        const TqErrorCode c{static_cast<TqErrorCode::en>(code)};
        bitSet.codeEnables.set(code, !c.defaultsOff());
        bitSet.controlEnables.set(code, true);
    }
    return addMsgEnBitSet(bitSet);
}

uint16_t FileLineSingleton::msgEnSetBit(uint16_t index, MsgEnBitSet::Subset subset, TqErrorCode code,
                                        bool flag) {
    // This reference stays valid even if addMsgEnBitSet adds a chunk, because chunks never move.
    const MsgEnBitSet& current = msgEn(index);
    bool differs = false;
    // A code may stand for several members; the set is copied only if at least one member's bit
    // would change, otherwise the same index comes back.
    code.forEachMember([&](TqErrorCode member) {
        if (current.half(subset).test(member) != flag) differs = true;
    });
    if (!differs) return index;
    MsgEnBitSet copy = current;
    code.forEachMember([&](TqErrorCode member) { copy.half(subset).set(member, flag); });
    return addMsgEnBitSet(copy);
}

uint16_t FileLineSingleton::msgEnReplaceControl(uint16_t index, const MsgEnBitSet::Half& control) {
    const MsgEnBitSet& current = msgEn(index);
    // Copy-on-write as in msgEnSetBit: an unchanged control half keeps the index.
    if (current.controlEnables == control) return index;
    MsgEnBitSet copy = current;
    copy.controlEnables = control;
    return addMsgEnBitSet(copy);
}

uint16_t FileLineSingleton::msgEnIntersect(uint16_t first, uint16_t second) {
    const MsgEnBitSet& a = msgEn(first);
    const MsgEnBitSet& b = msgEn(second);
    MsgEnBitSet result;
    result.codeEnables = a.codeEnables & b.codeEnables;
    result.controlEnables = a.controlEnables & b.controlEnables;
    // When the AND equals an operand, that operand's index is returned. If every bit of a is also
    // in b, the result is first.
    if (result == a) return first;
    if (result == b) return second;
    return addMsgEnBitSet(result);
}

//######################################################################
// FileLine: construction and copying

FileLineSingleton& FileLine::singleton() {
    // Kept to the very end of the process: positions may be used while it exits.
    static FileLineSingleton* const s_singletonp = new FileLineSingleton;
    // Created once and never destroyed, so positions used late during process exit still find it.
    return *s_singletonp;
}

FileLine::FileLine(DefaultTag) {
    m_enableSetIndex = singleton().defaultMsgEnIndex();
    // "<built-in>" is one of the two names at which warnContextParent stops.
    m_fileIndex = singleton().filenameIndex("<built-in>");
}

FileLine& FileLine::defaultPosition() {
    // Leaked like the singleton; its enable set is both the starting set for new positions and a
    // veto in warnIsOff.
    static FileLine* const s_defaultp = new FileLine{DefaultTag{}};
    return *s_defaultp;
}

// New positions take the default position's current enables, so changes made to the default
// earlier are inherited.
FileLine::FileLine(const std::string& filename)
    : m_enableSetIndex{defaultPosition().m_enableSetIndex}
    , m_fileIndex{singleton().filenameIndex(filename)} {}

FileLine::FileLine(const FileLine& other)
    : m_enableSetIndex{other.m_enableSetIndex}
    , m_fileIndex{other.m_fileIndex}
    , m_waived{other.m_waived}
    , m_contentLine{other.m_contentLine}
    , m_tokenNumber{other.m_tokenNumber}
    , m_firstLine{other.m_firstLine}
    , m_firstColumn{other.m_firstColumn}
    , m_lastColumn{other.m_lastColumn}
    , m_lastLineOffset{other.m_lastLineOffset}
    , m_contentp{other.m_contentp}
    , m_parentp{other.m_parentp} {
    // Copies share the source text and add one to its reference count.
    if (m_contentp) m_contentp->m_refCount.fetch_add(1);
}

FileLine& FileLine::operator=(const FileLine& other) {
    if (this == &other) return *this;
    // Takes the new reference before dropping the old one, so when both positions share contents
    // the count never reaches zero in between.
    if (other.m_contentp) other.m_contentp->m_refCount.fetch_add(1);
    releaseContents();
    m_enableSetIndex = other.m_enableSetIndex;
    m_fileIndex = other.m_fileIndex;
    m_waived = other.m_waived;
    m_contentLine = other.m_contentLine;
    m_tokenNumber = other.m_tokenNumber;
    m_firstLine = other.m_firstLine;
    m_firstColumn = other.m_firstColumn;
    m_lastColumn = other.m_lastColumn;
    m_lastLineOffset = other.m_lastLineOffset;
    m_contentp = other.m_contentp;
    m_parentp = other.m_parentp;
    return *this;
}

FileLine::~FileLine() { releaseContents(); }

void FileLine::releaseContents() {
    // fetch_sub returns the earlier count, so 1 means this was the last holder, which deletes the
    // contents.
    if (m_contentp && m_contentp->m_refCount.fetch_sub(1) == 1) delete m_contentp;
    m_contentp = nullptr;
}

bool FileLine::operator==(const FileLine& other) const {
    // Compares position, token number and enables only; contents, parent, content line and the
    // waived flag are ignored.
    return m_tokenNumber == other.m_tokenNumber && m_firstLine == other.m_firstLine
           && m_firstColumn == other.m_firstColumn && m_lastLineOffset == other.m_lastLineOffset
           && m_lastColumn == other.m_lastColumn && m_fileIndex == other.m_fileIndex
           && m_enableSetIndex == other.m_enableSetIndex;
}

FileLine* FileLine::copyOrReuse() const {
    // The copies are shared by the nodes and tokens made from them, so no single user can
    // free one: they live in one process-wide list until the end of the run.
    static std::vector<std::unique_ptr<FileLine>>* const s_copiesp = new std::vector<std::unique_ptr<FileLine>>;
    static FileLine* s_lastp = nullptr;
    // Only the most recent copy is checked, so runs of equal positions share one copy but an equal
    // position seen earlier gets a new one.
    if (s_lastp && *s_lastp == *this) return s_lastp;
    s_copiesp->push_back(std::make_unique<FileLine>(*this));
    s_lastp = s_copiesp->back().get();
    return s_lastp;
}

// Lets the ignore rules change this position's enables.
void FileLine::applyControlRules() { TqControl::applyIgnores(this); }

FileLine* FileLine::copyOrReuseApplied() {
    // Rules are applied before copying, so the copy carries them and the comparison with the last
    // copy sees the updated enables.
    applyControlRules();
    return copyOrReuse();
}

//######################################################################
// Source text

void FileLine::startNewContents() {
    releaseContents();
    m_contentp = new FileLineContents;
    m_contentLine = 1;
}

std::string FileLine::sourceText() const {
    if (!m_contentp) {
        return debugOrCheck() ? "\n%Error: internal tracking of file contents failed" : "";
    }
    // Returns the whole stored line, newline included.
    return m_contentp->lineText(static_cast<int>(m_contentLine));
}

std::string FileLine::sourceBefore(int column) const {
    const std::string text = sourceText();
    // Text before a 1-based column: for "abcdefg\n", column 5 gives min(5, 8) - 1 = 4, so "abcd";
    // column 1 gives an empty string.
    const int count = std::min(column, static_cast<int>(text.size())) - 1;
    if (count < 1) return "";
    return text.substr(0, static_cast<size_t>(count));
}

std::string FileLine::sourceLineShown() const {
    std::string text = sourceText();
    const size_t nl = text.find('\n');
    // The newline and anything after it is cut, then unprintable characters are replaced.
    if (nl != std::string::npos) text.erase(nl);
    return VString::spaceUnprintable(text);
}

//######################################################################
// Token and line tracking

void FileLine::incLastLineOffset() {
    // Past 65535, 65536 moves into m_firstLine and the offset restarts at 0, so their sum still
    // grows by exactly one.
    if (m_lastLineOffset == 65535) {
        m_firstLine += 65536;
        m_lastLineOffset = 0;
    } else {
        ++m_lastLineOffset;
    }
}

void FileLine::startToken() {
    // The next token starts where the previous one ended.
    m_firstLine = lastLine();
    m_lastLineOffset = 0;
    m_firstColumn = m_lastColumn;
}

void FileLine::advanceToken(const char* textp, size_t size, bool trackLines) {
    // Each call takes a fresh number, so two tokens at the same place still compare unequal.
    m_tokenNumber = s_tokenNumber++;
    // Stops at a NUL even when size is larger.
    for (size_t i = 0; i < size && textp[i]; ++i) {
        const char c = textp[i];
        if (c == '\n') {
            // With trackLines false, a newline resets the column but counts no line. Carriage
            // returns are skipped, so CRLF acts as one newline; "ab\ncd" from column 1 ends on the
            // next line at column 3.
            if (trackLines) {
                incLastLineOffset();
                // Kept in step with the line offset so sourceText reads the matching stored line.
                m_contentLine = m_contentLine + 1;
            }
            m_lastColumn = 1;
        } else if (c != '\r') {
            m_lastColumn = m_lastColumn + 1;
        }
    }
}

void FileLine::nextLine() {
    incLastLineOffset();
    m_contentLine = m_contentLine + 1;
    m_lastColumn = 1;
}

void FileLine::parseLineDirective(const char* textp, int& linenoOut, std::string& filenameOut,
                                  int& levelOut) {
    const std::string text{textp};
    size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isSpaceChar(text[i])) ++i;
    };
    const auto malformed = [&] {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << "`line was not properly formed with '`line number \"filename\" level'\n";
        tqerrorEnd(os);
        levelOut = -1;
    };
    skipSpace();
    while (i < text.size() && !isSpaceChar(text[i])) ++i;  // the directive word
    skipSpace();
    const size_t tokStart = i;
    while (i < text.size() && !isSpaceChar(text[i])) ++i;
    const std::string token = text.substr(tokStart, i - tokStart);
    static constexpr std::string_view lineWord = "`__LINE__";
    int lineno;
    // `__LINE__ in the number place means the line after the current last line.
    if (lineWord.starts_with(token)) {
        lineno = lastLine() + 1;
    } else if (!token.empty() && isDigitChar(token[0])) {
        lineno = std::atoi(token.c_str());
    } else {
        malformed();
        return;
    }
    skipSpace();
    if (i >= text.size() || text[i] != '"') return malformed();
    const size_t close = text.find('"', i + 1);
    if (close == std::string::npos) return malformed();
    const std::string rawName = text.substr(i + 1, close - i - 1);
    std::string errMsg;
    // Escape errors are reported, but parsing continues with the unquoted name.
    const std::string name = VString::unquoteStringLiteral(rawName, errMsg);
    if (!errMsg.empty()) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << errMsg;
        tqerrorEnd(os);
    }
    i = close + 1;
    skipSpace();
    if (i >= text.size() || !isDigitChar(text[i])) return malformed();
    // atoi reads only the leading digits; levels outside 0 to 2 are malformed.
    const int level = std::atoi(text.c_str() + i);
    if (level < 0 || level > 2) return malformed();
    linenoOut = lineno;
    filenameOut = name;
    levelOut = level;
}

void FileLine::applyLineDirective(const char* textp, int& levelOut) {
    std::string name;
    int lineno = -1;
    parseLineDirective(textp, lineno, name, levelOut);
    // A malformed directive only counts its own line and keeps the position otherwise.
    if (levelOut == -1) {
        nextLine();
        return;
    }
    // The position jumps to the named file and line with columns reset; m_contentLine is
    // unchanged, so source text still follows the real input lines.
    m_fileIndex = singleton().filenameIndex(name);
    m_firstLine = lineno;
    m_lastLineOffset = 0;
    m_firstColumn = 1;
    m_lastColumn = 1;
}

//######################################################################
// Text forms

std::string FileLine::locationStr() const {
    // The last line with the first column, for example "top.v:12:5".
    return filename() + ":" + std::to_string(lastLine()) + ":" + std::to_string(firstColumn());
}

std::string FileLine::debugLocationStr() const {
    std::ostringstream os;
    // For example "10-12:3-8[ct4+12]".
    os << m_firstLine << "-" << lastLine() << ":" << firstColumn() << "-" << lastColumn() << "["
       << m_contentp << "+" << contentLineno() << "]";
    return os.str();
}

std::string FileLine::fileBaseName() const { return TqOs::filenameNonDir(filename()); }

std::string FileLine::fileStem() const { return TqOs::filenameNonDirExt(filename()); }

std::string FileLine::fileLetters(uint16_t index) {
    // Base 26 with 'a' as zero, most significant letter first: 26 gives "ba" and 27 gives "bb".
    if (index == 0) return "a";
    std::string out;
    unsigned value = index;
    while (value) {
        out.insert(out.begin(), static_cast<char>('a' + value % 26));
        value /= 26;
    }
    return out;
}

std::string FileLine::columnLetters() const {
    std::string out;
    // Two letters for the column modulo 676, so column 27 gives "bb", and columns 676 apart give
    // the same letters.
    out += static_cast<char>('a' + (m_firstColumn / 26) % 26);
    out += static_cast<char>('a' + m_firstColumn % 26);
    return out;
}

std::string FileLine::profileName() const {
    static constexpr std::string_view allowed =
        "abcdefghijlkmnopqrstuvwxyzABCDEFGHIJLKMNOPQRSTUVWXYZ0123456789_";
    std::string out = fileStem();
    for (char& c : out) {
        if (allowed.find(c) == std::string_view::npos) c = '_';
    }
    return out + "__l" + std::to_string(lastLine());
}

std::string FileLine::lineDirectiveText(int level) const {
    return "`line " + std::to_string(lastLine()) + " \""
           + TqOutFormatter::quoteControls(filename(), TqOutFormatter::LANG_C) + "\" "
           + std::to_string(level) + "\n";
}

std::ostream& operator<<(std::ostream& os, const FileLine* filelinep) {
    os << filelinep->locationStr() << ": ";
    return os;
}

//######################################################################
// Message enables

bool FileLine::warnIsOff(TqErrorCode code) const {
    // A code is off if it is off here or at the default position, so turning it off at the default
    // position overrides local enables.
    return !msgEn().enabled(code) || !defaultPosition().msgEn().enabled(code);
}

void FileLine::setCodeEnabled(TqErrorCode code, bool flag) {
    m_enableSetIndex = singleton().msgEnSetBit(m_enableSetIndex, MsgEnBitSet::Subset::Code, code, flag);
}

std::string FileLine::setEnablesFromList(const std::string& names, bool turnOff) {
    std::string unknown;
    for (const std::string& name : TqOs::splitText(names, ',')) {
        const TqErrorCode code{name};
        // Only INFO and codes after UNSUPPORTED can be toggled. Other names not marked as future
        // are returned comma-joined, so rejected names X and Y give "X,Y".
        if (code == TqErrorCode::INFO || code > TqErrorCode::UNSUPPORTED) {
            m_enableSetIndex = singleton().msgEnSetBit(m_enableSetIndex, MsgEnBitSet::Subset::Code,
                                                       code, !turnOff);
        } else if (!tqGlobal.opt.isFuture(name)) {
            if (!unknown.empty()) unknown += ",";
            unknown += name;
        }
    }
    return unknown;
}

void FileLine::intersectEnables(const FileLine& other) {
    // A code stays enabled only where both positions enable it.
    m_enableSetIndex = singleton().msgEnIntersect(m_enableSetIndex, other.m_enableSetIndex);
}

//######################################################################
// Texts for messages

std::string FileLine::warnContext() const {
    // Context is shown only for single-line spans with a known column; otherwise an empty string
    // comes back, and a failed check below still returns the markers with no body.
    if (!tqGlobal.opt.contextEnabled || m_lastLineOffset != 0 || m_firstColumn == 0) return "";
    const std::string shown = sourceLineShown();
    std::string body;
    // Lines over 399 characters, or an end column beyond the line, get no excerpt.
    if (!shown.empty() && shown.size() <= 399 && m_lastColumn >= 1 && shown.size() + 1 >= m_lastColumn) {
        std::string num = std::to_string(m_firstLine);
        if (num.size() < 5) num.insert(0, 5 - num.size(), ' ');
        body = num + " | " + shown + "\n";
        body += std::string(num.size(), ' ') + " | " + std::string(m_firstColumn - 1, ' ') + "^";
        if (m_lastColumn > m_firstColumn) body += std::string(m_lastColumn - m_firstColumn - 1, '~');
        body += "\n";
    }
    return "__WARNBEGIN__" + body + "__WARNEND__";
}

std::string FileLine::warnContextPrimary() const {
    // Marks context as added so tqerrorEnd does not add it again.
    TqError::s().contextAdded = true;
    return warnContext() + warnContextParent();
}

std::string FileLine::warnContextParent() const {
    std::string out;
    for (FileLine* p = m_parentp; p; p = p->m_parentp) {
        const std::string& name = p->filename();
        // Walks the include parents outward, stopping at the command-line or built-in
        // pseudo-files; each parent is also registered as related through warnOther.
        if (name == "<command-line>" || name == "<built-in>") break;
        out += p->warnOther() + "... note: In file included from '" + p->fileBaseName() + "'\n";
    }
    return out;
}

std::string FileLine::warnMore() const {
    if (lastLine() == 0) return "__WARNMORE__";
    // Blanks as wide as the location, so continuation text lines up under the message.
    return "__WARNBEGIN____WARNMORE__" + std::string(locationStr().size(), ' ') + ": __WARNEND__";
}

std::string FileLine::warnOther() const {
    if (lastLine() == 0) return "__WARNMORE__";
    std::vector<FileLine*>& related = TqError::s().message.related;
    // The number in the marker is this position's place in the related list, so the first one
    // gives __WARNRELATED(0)__.
    related.push_back(const_cast<FileLine*>(this));
    return "__WARNRELATED(" + std::to_string(related.size() - 1) + ")__WARNBEGIN____WARNMORE__"
           + locationStr() + ": __WARNEND__";
}

void FileLine::tqerrorEnd(std::ostringstream& str, const std::string& extra) {
    // The main text carries the location prefix; the waiver text holds only the body and context,
    // so waiver matching does not see the location.
    std::ostringstream mainText;
    std::string waiverText;
    if (lastLine() != 0) mainText << "__WARNBEGIN__" << locationStr() << ": __WARNEND__";
    const std::string body = str.str() + "\n";
    mainText << body;
    waiverText += body;
    std::string extraPart;
    if (!extra.empty()) {
        extraPart = "__WARNBEGIN__" + std::string(locationStr().size(), ' ') + ": __WARNEND__" + extra;
    }
    TqErrorGuarded& st = TqError::s();
    const TqErrorCode code = st.message.code;
    // A disabled code is suppressed without context or waiver checks.
    if (warnIsOff(code)) {
        st.suppressMessage();
    } else {
        if (!st.contextAdded) {
            st.contextAdded = true;
            const std::string context = warnContext() + warnContextParent();
            mainText << context;
            waiverText += context;
        }
        const std::string stripped = TqErrorGuarded::stripWarnMarkers(waiverText, false);
        // The waiver result is stored on this position; messages not waived are recorded as waiver
        // entries instead.
        m_waived = TqControl::waive(this, code, stripped);
        if (m_waived) {
            st.suppressMessage();
        } else {
            TqWaiver::addEntry(code, filename(), stripped);
        }
    }
    // Called even for suppressed messages, with this position passed along.
    TqError::tqerrorEnd(mainText, extraPart, this);
}

void FileLine::tqerrorEndFatal(std::ostringstream& str) {
    tqerrorEnd(str);
    // Reached only if the report returns; the process then aborts after a final internal-error
    // line.
    std::cerr << "Internal Error: TqFileLine:" << __LINE__ << ": 0" << std::endl;
    std::abort();
}
