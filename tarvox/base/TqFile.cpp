// The indenting formatter and the generated-file writers.

#include "TqFile.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "TqError.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqOs.h"
#include "TqStats.h"

namespace {

// The same six characters as isspace in the C locale, with no dependence on the locale or on
// whether char is signed.
inline bool isSpaceChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool isAlphaChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAlnumChar(char c) { return isAlphaChar(c) || (c >= '0' && c <= '9'); }

// In Verilog output, one of these words at a word start opens an indent level. The matching list
// below closes one; "endcase" also closes casex and casez.
constexpr std::string_view s_blockOpenWords[]
    = {"begin", "case", "casex", "casez", "class", "function", "interface", "module", "package", "task"};
constexpr std::string_view s_blockCloseWords[] = {"end",          "endcase",      "endclass",
                                                  "endfunction",  "endinterface", "endmodule",
                                                  "endpackage",   "endtask"};

// True when text starts with the word w followed by the end or white space.
bool wordAt(std::string_view text, std::string_view w) {
    // The boundary is checked only on the right. "end" does not match "endmodule" or "end;",
    // because the next character must be white space or the end of the text.
    return text.starts_with(w) && (text.size() == w.size() || isSpaceChar(text[w.size()]));
}
template <size_t N>
bool anyWordAt(std::string_view text, const std::string_view (&words)[N]) {
    for (const std::string_view w : words) {
        if (wordAt(text, w)) return true;
    }
    return false;
}

}  // namespace

//######################################################################
// TqOutFormatter

TqOutFormatter::TqOutFormatter(OutputLanguage language)
    : m_language{language}
    , m_indentStep{tqGlobal.opt.decoration ? 4 : 1}
    , m_breakColumn{tqGlobal.opt.decoration ? 50 : 150} {}

// Runs of 0 to 80 spaces are built once and shared. n is clamped, so -3 gives "" and 100 gives 80
// spaces.
const std::string& TqOutFormatter::spaceRun(int n) {
    static const std::vector<std::string> s_runs = [] {
        std::vector<std::string> runs;
        for (int i = 0; i <= 80; ++i) runs.emplace_back(static_cast<size_t>(i), ' ');
        return runs;
    }();
    return s_runs[static_cast<size_t>(std::clamp(n, 0, 80))];
}

// An indent below zero is a fatal internal error.
void TqOutFormatter::indentLess() {
    m_indentColumns -= m_indentStep;
    if (m_indentColumns < 0) TQ_FATAL_SRC("TqFile", "Underflow of indentation");
}

// In C, preprocessor lines start at column 0. A label such as "foo:" (but not "foo::") sits half a
// step out; for example, indent 8 with step 4 gives 6. Otherwise each leading ')' or '}' moves one
// step out, an XML "</" or a Verilog end word does the same, and the first other character ends
// the scan.
int TqOutFormatter::lineIndent(std::string_view text) const {
    size_t j = 0;
    while (j < text.size() && isSpaceChar(text[j])) ++j;
    if (j < text.size() && text[j] == '#' && m_language == LANG_C) return 0;
    size_t k = j;
    while (k < text.size() && isAlnumChar(text[k])) ++k;
    if (k < text.size() && text[k] == ':' && (k + 1 >= text.size() || text[k + 1] != ':')) {
        return m_indentColumns - m_indentStep / 2;
    }
    int value = m_indentColumns;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') continue;
        if (c == ')' || c == '}') {
            value -= m_indentStep;
            continue;
        }
        if (c == '<') {
            if (m_language == LANG_XML && i + 1 < text.size() && text[i + 1] == '/') return value - m_indentStep;
            continue;
        }
        if (c == 'e') {
            if (m_language == LANG_VERILOG && anyWordAt(text.substr(i), s_blockCloseWords)) value -= m_indentStep;
            continue;
        }
        return value;
    }
    return value;
}

// Columns are tracked only with decoration. A tab rounds up, so column 3 becomes 8. A newline
// blocks breaking; spaces, '&', '(' and '|' leave the block in place, and any other character
// lifts it. A line holding only those characters is therefore never broken.
void TqOutFormatter::putcRaw(char c) {
    if (tqGlobal.opt.decoration) {
        switch (c) {
        case '\n':
            m_column = 0;
            m_breakBlocked = 1;
            break;
        case '\t': m_column = ((m_column + 9) / 8) * 8; break;
        case ' ':
        case '&':
        case '(':
        case '|': ++m_column; break;
        default:
            ++m_column;
            m_breakBlocked = 0;
            break;
        }
    }
    outputChar(c);
}

// Without decoration, text goes straight out and no column is tracked.
void TqOutFormatter::putsRaw(std::string_view text) {
    if (!tqGlobal.opt.decoration) {
        outputText(text);
        return;
    }
    for (const char c : text) putcRaw(c);
}

void TqOutFormatter::putsAt(const FileLine* filelinep, const void* nodep, std::string_view text) {
    const TqOptions& opt = tqGlobal.opt;
    if (!opt.decoration) {
        outputText(text);
        return;
    }
    // A source-position comment is written only when the file or first line changes, and never for
    // "<built-in>" or when ids are protected. Any owed indent is written first so the comment
    // starts at the line's indent.
    if (filelinep && opt.decorationNodes && !opt.protectIds
        && (filelinep->filenameIndex() != m_lastSourceFile || filelinep->firstLine() != m_lastSourceLine)
        && filelinep->filename() != "<built-in>") {
        if (m_indentOwed) {
            putsRaw(spaceRun(lineIndent(text)));
            m_indentOwed = false;
        }
        m_lastSourceFile = filelinep->filenameIndex();
        m_lastSourceLine = filelinep->firstLine();
        putsRaw("/*" + filelinep->filename() + ":" + std::to_string(filelinep->lastLine()) + " "
                + cvtToStr(nodep) + "*/");
    }
    // An indent owed after a trailing newline is paid by the next text, unless that text starts
    // with a newline; this leaves blank lines without trailing spaces.
    if (m_indentOwed) {
        if (text.empty()) return;
        if (text[0] != '\n') {
            putsRaw(spaceRun(lineIndent(text)));
            m_indentOwed = false;
        }
    }
    bool atWordStart = true;
    bool noBlockWords = false;
    bool afterEquals = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        putcRaw(c);
        // Block words count only at a word start. After "export" or "import", opening words are
        // ignored for the rest of this call, so "import function" does not indent. Closing words
        // are checked in every case.
        if (m_language == LANG_VERILOG && isAlphaChar(c) && atWordStart) {
            const std::string_view rest = text.substr(i);
            if (wordAt(rest, "export") || wordAt(rest, "import")) {
                noBlockWords = true;
            } else if (!noBlockWords && anyWordAt(rest, s_blockOpenWords)) {
                indentMore();
            }
            if (anyWordAt(rest, s_blockCloseWords)) indentLess();
        }
        switch (c) {
        case '\n':
            atWordStart = true;
            afterEquals = false;
            // After a newline, the next line's indent comes from the rest of this text. If the
            // newline is the last character, the indent is owed to the next call.
            if (i + 1 < text.size()) {
                m_indentOwed = false;
                putsRaw(spaceRun(lineIndent(text.substr(i + 1))));
            } else {
                m_indentOwed = true;
            }
            break;
        case ' ': atWordStart = true; break;
        case '\t':
            atWordStart = true;
            afterEquals = false;
            break;
        case '"':
            m_inQuotes = !m_inQuotes;
            atWordStart = false;
            afterEquals = false;
            break;
        case '(':
            if (!m_inQuotes) {
                indentMore();
                // The column just after '(' is kept so that a wrapped line can continue under it.
                m_parenColumns.push_back(m_column);
            }
            afterEquals = false;
            break;
        case ')':
            if (!m_inQuotes) {
                if (!m_parenColumns.empty()) m_parenColumns.pop_back();
                indentLess();
            }
            afterEquals = false;
            break;
        case '{':
            if (!m_inQuotes) {
                // In C, a '{' after '=', or nested inside such a brace, starts an initializer. It
                // pushes a continuation column for breakIfWide, and m_initBraces counts the
                // nesting so the matching '}' pops it.
                if (m_language == LANG_C && (afterEquals || m_initBraces > 0)) {
                    m_parenColumns.push_back(m_indentColumns * m_indentStep);
                    ++m_initBraces;
                }
                indentMore();
            }
            afterEquals = false;
            break;
        case '}':
            if (!m_inQuotes) {
                if (m_initBraces > 0) {
                    if (!m_parenColumns.empty()) m_parenColumns.pop_back();
                    --m_initBraces;
                }
                indentLess();
            }
            afterEquals = false;
            break;
        case '/':
            afterEquals = false;
            // After "//" outside quotes, the rest of the line is copied raw, so brackets and words
            // in a comment do not move the indent.
            if ((m_language == LANG_C || m_language == LANG_VERILOG) && i > 0 && text[i - 1] == '/'
                && !m_inQuotes) {
                while (i + 1 < text.size() && text[i + 1] != '\n') putcRaw(text[++i]);
            }
            break;
        case '<':
            afterEquals = false;
            // In XML, "<tag" goes two steps in, "<!" or "<?" one step, and "</" none. Each '>'
            // goes one step out, and "/>" one more. So "<a>" nets +1, "</a>" -1, and "<a/>" or
            // "<?x?>" 0.
            if (m_language == LANG_XML) {
                const char next = i + 1 < text.size() ? text[i + 1] : '\0';
                if (next == '/') {
                } else if (next == '!' || next == '?') {
                    indentMore();
                } else {
                    indentMore();
                    indentMore();
                }
            }
            break;
        case '>':
            afterEquals = false;
            if (m_language == LANG_XML) {
                indentLess();
                if (i > 0 && text[i - 1] == '/') indentLess();
            }
            break;
        case '=':
            afterEquals = true;
            atWordStart = false;
            break;
        default:
            atWordStart = false;
            afterEquals = false;
            break;
        }
    }
}

// The first vsnprintf, with a null buffer, only measures the text. The second pass needs ap2
// because the first consumes ap. One extra byte holds the terminator and is trimmed after. A zero
// or negative length leaves the text empty.
void TqOutFormatter::printf(const char* format, ...) {
    // Formatted text of any length: measured first, never cut.
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    const int needed = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text;
    if (needed > 0) {
        text.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, ap2);
        text.resize(static_cast<size_t>(needed));
    }
    va_end(ap2);
    puts(text);
}

// If the text holds a NUL, the 's' suffix is appended, which in C++ makes a std::string literal
// whose length includes the NUL; quoteControls writes the NUL as \000.
void TqOutFormatter::putsCString(std::string_view text) {
    putcRaw('"');
    for (const char c : quoteControls(text, LANG_C)) putcRaw(c);
    putcRaw('"');
    if (text.find('\0') != std::string_view::npos) putcRaw('s');
}

// The line breaks only once it is past m_breakColumn and breaking is not blocked. The new line is
// indented to the innermost open paren or initializer column.
void TqOutFormatter::breakIfWide() {
    if (!tqGlobal.opt.decoration) return;
    if (m_breakBlocked == 0 && m_column > m_breakColumn) {
        putcRaw('\n');
        if (!m_parenColumns.empty()) putsRaw(spaceRun(m_parenColumns.back()));
    }
}

// Breaks are considered only while a paren or initializer is open.
void TqOutFormatter::indentNewline() {
    if (m_parenColumns.empty()) return;
    breakIfWide();
}

// For XML, five characters become entities and other bytes outside printable ASCII become decimal
// references; byte 10 becomes "&#10;". For C, the usual backslash escapes apply and other bytes
// become three octal digits, so 0x1b becomes "\033" and 0xff becomes "\377".
std::string TqOutFormatter::quoteControls(std::string_view text, OutputLanguage language) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (language == LANG_XML) {
            switch (c) {
            case '"': out += "&quot;"; continue;
            case '&': out += "&amp;"; continue;
            case '\'': out += "&apos;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            default: break;
            }
            if (c >= 0x20 && c <= 0x7e) {
                out += ch;
            } else {
                out += "&#" + std::to_string(c) + ";";
            }
            continue;
        }
        switch (c) {
        case '\\': out += "\\\\"; continue;
        case '"': out += "\\\""; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (c >= 0x20 && c <= 0x7e) {
            out += ch;
        } else {
            out += '\\';
            out += static_cast<char>('0' + ((c >> 6) & 7));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        }
    }
    return out;
}

std::string textUnlessProtected(const std::string& text) {
    // With protected ids, the text is replaced by an empty string.
    return tqGlobal.opt.protectIds ? std::string{} : text;
}

//######################################################################
// TqOutFile and the language files

TqOutFile::TqOutFile(const std::string& filename, OutputLanguage language)
    : TqOutFormatter{language}
    , m_filename{filename}
    , m_buffer{new char[BUFFER_SIZE]()} {
    // Parent directories are created and the file is registered as a target before it is opened.
    // O_TRUNC replaces any old contents, and a failed open is reported through cantWrite.
    TqFile::makeDirPath(filename);
    TqDependRegistry::addTarget(filename);
    m_fd = ::open(filename.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) TqFile::cantWrite(filename);
}

TqOutFile::~TqOutFile() {
    // The destructor writes the buffered tail, then reports a failed close.
    flushBuffer();
    if (m_fd >= 0 && ::close(m_fd) != 0) {
        m_fd = -1;
        TqFile::writeFailed(m_filename);
    }
}

void TqOutFile::outputText(std::string_view text) {
    // While the text does not fit, the buffer is filled to the brim and flushed. The loop
    // condition is >=, so the buffer is never left completely full after a call.
    while (text.size() >= BUFFER_SIZE - m_bufferedBytes) {
        const size_t room = BUFFER_SIZE - m_bufferedBytes;
        std::memcpy(m_buffer.get() + m_bufferedBytes, text.data(), room);
        m_bufferedBytes = BUFFER_SIZE;
        flushBuffer();
        text.remove_prefix(room);
    }
    std::memcpy(m_buffer.get() + m_bufferedBytes, text.data(), text.size());
    m_bufferedBytes += text.size();
}

void TqOutFile::flushBuffer() {
    size_t done = 0;
    // write may accept fewer bytes than asked, so the loop resumes from done. A write interrupted
    // by EINTR is retried.
    while (done < m_bufferedBytes) {
        const ssize_t n = ::write(m_fd, m_buffer.get() + done, m_bufferedBytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            m_bufferedBytes = 0;
            TqFile::writeFailed(m_filename);
        }
        done += static_cast<size_t>(n);
    }
    // m_bytesOut is the running total of flushed bytes; bytesOut() reports it.
    m_bytesOut += m_bufferedBytes;
    m_bufferedBytes = 0;
}

TqOutCFile::~TqOutCFile() {
    // The flush here comes first, so the statistic includes the final bytes; the base destructor's
    // flush then has nothing left to write.
    flushBuffer();
    if (bytesOut()) TqStats::addSummedStat("Output, C++ bytes written", static_cast<double>(bytesOut()));
}

void TqOutCFile::writeIncludes() {
    for (const std::string& name : tqGlobal.opt.forcedIncludes) puts("#include \"" + name + "\"\n");
}

void TqOutCFile::putsGuard() {
    // The guard is written at most once per file. Its name is the fixed prefix plus the base file
    // name and '_', upper-cased, with each character that is not alphanumeric turned into '_'. For
    // example, "foo.h" ends in "FOO_H_".
    if (m_guardWritten) TQ_FATAL_SRC("TqFile", "Already called putsGuard in emit file");
    m_guardWritten = 1;
    std::string name = VString::toUpper("TARVOXED_" + TqOs::filenameNonDir(filename()) + "_");
    for (char& c : name) {
        if (!isAlnumChar(c)) c = '_';
    }
    puts("\n#ifndef " + name + "\n");
    puts("#define " + name + "  // guard\n");
}

void TqOutCFile::writeEndGuard() {
    // The closing #endif is written only if putsGuard ran.
    if (m_guardWritten) puts("\n#endif  // guard\n");
}

void TqOutCFile::setAccess(bool isPrivate) {
    // m_accessSection remembers the last label written (1 for private, 2 for public), so repeated
    // calls for the same access write nothing.
    if (isPrivate && m_accessSection != 1) {
        puts("private:\n");
        m_accessSection = 1;
    } else if (!isPrivate && m_accessSection != 2) {
        puts("public:\n");
        m_accessSection = 2;
    }
}

//######################################################################
// TqOutJsonFile

TqOutJsonFile::TqOutJsonFile(const std::string& filename) : TqOutFile{filename, LANG_JSON} { begin('{'); }

TqOutJsonFile::~TqOutJsonFile() {
    // The destructor closes the object the constructor opened and ends the file with a newline;
    // this runs before the base class flushes the buffer.
    end();
    putsRaw("\n");
}

std::string TqOutJsonFile::escape(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    auto escapeByte = [&](unsigned char c) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    escapeByte(c);
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        // A multi-byte sequence is kept only when it is well-formed UTF-8 (no overlong
        // forms, no surrogates, nothing beyond U+10FFFF).
        size_t len = 0;
        uint32_t cp = 0;
        // Lead bytes 0xc0, 0xc1 and 0xf5 and above, like stray continuation bytes, leave len at 0
        // and are escaped.
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            cp = c & 0x07;
        }
        bool ok = len && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            ok = (cc & 0xc0) == 0x80;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (ok) {
            // The decoded value is checked after the continuation bytes. E0 80 80 decodes to 0,
            // which is overlong; ED A0 80 decodes to 0xD800, a surrogate. Both are rejected.
            ok = !(len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff)))
                 && !(len == 4 && (cp < 0x10000 || cp > 0x10ffff));
        }
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            escapeByte(c);
            ++i;
        }
    }
    return out;
}

void TqOutJsonFile::separator() {
    // m_empty is false after an item or a closer has been written, so the next item gets ",\n"
    // first. begin() leaves it true, so the first item after an opener gets no comma.
    if (!m_empty) {
        putsRaw(",\n");
        m_empty = true;
    }
}

TqOutJsonFile& TqOutJsonFile::begin(const std::string& key, char kind) {
    separator();
    // The key is escaped, the opener kind is '{' or '[', and the matching closer is pushed. Each
    // level adds four spaces to the prefix.
    putsRaw(m_prefix + "\"" + escape(key) + "\": " + kind + "\n");
    m_prefix += "    ";
    m_scope.push(kind == '{' ? '}' : ']');
    return *this;
}

TqOutJsonFile& TqOutJsonFile::begin(char kind) {
    separator();
    putsRaw(m_prefix + kind + "\n");
    m_prefix += "    ";
    m_scope.push(kind == '{' ? '}' : ']');
    return *this;
}

TqOutJsonFile& TqOutJsonFile::put(const std::string& key, const std::string& value, bool quoted) {
    separator();
    const std::string valueText = quoted ? "\"" + escape(value) + "\"" : value;
    // An empty key writes a bare value, as for an element of an array.
    if (key.empty()) {
        putsRaw(m_prefix + valueText);
    } else {
        putsRaw(m_prefix + "\"" + escape(key) + "\": " + valueText);
    }
    m_empty = false;
    return *this;
}

TqOutJsonFile& TqOutJsonFile::end() {
    // Closing drops one four-space level and writes the closer on its own line. Closing past the
    // outermost level, or with no open scope, is a fatal internal error.
    if (m_prefix.size() < 4) TQ_FATAL_SRC("TqFile", "prefix underflow");
    m_prefix.resize(m_prefix.size() - 4);
    if (m_scope.empty()) TQ_FATAL_SRC("TqFile", "end() without begin()");
    putsRaw("\n" + m_prefix + m_scope.top());
    m_scope.pop();
    m_empty = false;
    return *this;
}
