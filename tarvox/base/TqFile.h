#pragma once
// Generated text files (the indenting formatter and its C++, Verilog, make, XML and JSON
// writers), the registry of files a run reads and writes with its dependency and time-stamp
// files, whole-file input, and the protection of identifiers.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stack>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "TqString.h"
#include "TqThreadPool.h"

class FileLine;

//######################################################################
// The indenting formatter

class TqOutFormatter {
public:
    enum OutputLanguage : uint8_t { LANG_C, LANG_JSON, LANG_MAKE, LANG_VERILOG, LANG_XML };

    explicit TqOutFormatter(OutputLanguage language);
    virtual ~TqOutFormatter() = default;
    TqOutFormatter(const TqOutFormatter&) = delete;
    TqOutFormatter& operator=(const TqOutFormatter&) = delete;

    virtual void outputChar(char c) = 0;
    virtual void outputText(std::string_view text) = 0;

    virtual void puts(std::string_view text) { putsAt(nullptr, nullptr, text); }
    // The node form: filelinep and nodep (may be null) name the construct being written,
    // for the source-position comments of node decorations.
    void putsAt(const FileLine* filelinep, const void* nodep, std::string_view text);
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void putsRaw(std::string_view text);
    void putcRaw(char c);
    void putsCString(std::string_view text);
    void breakIfWide();
    void indentNewline();
    void indentMore() { m_indentColumns += m_indentStep; }
    void indentLess();
    int indentStep() const { return m_indentStep; }
    void setIndentStep(int step) { m_indentStep = step; }
    int column() const { return m_column; }
    int indentColumns() const { return m_indentColumns; }

    static std::string quoteControls(std::string_view text, OutputLanguage language = LANG_C);
    static const std::string& spaceRun(int n);

protected:
    int lineIndent(std::string_view text) const;

private:
    OutputLanguage m_language;
    int m_indentStep;
    int m_breakColumn;
    int m_column = 0;
    int m_breakBlocked = 0;
    int m_lastSourceLine = 0;
    int m_lastSourceFile = 0;
    bool m_indentOwed = true;
    bool m_inQuotes = false;
    int m_indentColumns = 0;
    std::vector<int> m_parenColumns;
    int m_initBraces = 0;
};

// A formatter over an existing stream (the caller keeps it alive).
class TqOutStream final : public TqOutFormatter {
public:
    TqOutStream(std::ostream& os, OutputLanguage language) : TqOutFormatter{language}, m_os{os} {}
    void outputChar(char c) override { m_os.put(c); }
    void outputText(std::string_view text) override { m_os.write(text.data(), static_cast<std::streamsize>(text.size())); }

private:
    std::ostream& m_os;
};

// A generated file with a 128 KiB write buffer. A file that cannot be opened, and any
// write error, is a fatal error naming the file.
class TqOutFile : public TqOutFormatter {
public:
    TqOutFile(const std::string& filename, OutputLanguage language);
    ~TqOutFile() override;
    void outputChar(char c) override {
        m_buffer[m_bufferedBytes++] = c;
        if (m_bufferedBytes == BUFFER_SIZE) flushBuffer();
    }
    void outputText(std::string_view text) override;
    void flushBuffer();
    const std::string& filename() const { return m_filename; }
    uint64_t bytesOut() const { return m_bytesOut; }

    static constexpr size_t BUFFER_SIZE = 131072;

private:
    std::string m_filename;
    int m_fd = -1;
    size_t m_bufferedBytes = 0;
    uint64_t m_bytesOut = 0;
    std::unique_ptr<char[]> m_buffer;
};

class TqOutCFile : public TqOutFile {
public:
    explicit TqOutCFile(const std::string& filename, OutputLanguage language = LANG_C)
        : TqOutFile{filename, language} {}
    ~TqOutCFile() override;
    virtual void writeHeader() { puts("// Tarvoxed -*- C++ -*-\n"); }
    virtual void writeIncludes();
    virtual void putsGuard();
    virtual void writeEndGuard();
    void setAccess(bool isPrivate);
    void resetAccess() { m_accessSection = 0; }

private:
    int m_guardWritten = 0;
    int m_accessSection = 0;
};

class TqOutVFile final : public TqOutCFile {
public:
    explicit TqOutVFile(const std::string& filename) : TqOutCFile{filename, LANG_VERILOG} {}
    void writeHeader() override { puts("// Tarvoxed -*- Verilog -*-\n"); }
};

class TqOutMkFile final : public TqOutFile {
public:
    explicit TqOutMkFile(const std::string& filename) : TqOutFile{filename, LANG_MAKE} {}
    void puts(std::string_view text) override { putsRaw(text); }
    virtual void writeHeader() { putsRaw("# Tarvoxed -*- Makefile -*-\n"); }
    void putAssign(const std::string& name, const std::string& value) {
        putsRaw(VString::joinNonEmpty(name + " =", " ", value) + "\n");
    }
    void putDefaultAssign(const std::string& name, const std::string& value) {
        putsRaw(VString::joinNonEmpty(name + " ?=", " ", value) + "\n");
    }
};

class TqOutXmlFile final : public TqOutFile {
public:
    explicit TqOutXmlFile(const std::string& filename) : TqOutFile{filename, LANG_XML} { setIndentStep(2); }
    virtual void writeHeader() { puts("<?xml version=\"1.0\" ?>\n"); }
};

// A pretty-printed JSON document written member by member.
class TqOutJsonFile final : public TqOutFile {
public:
    explicit TqOutJsonFile(const std::string& filename);
    ~TqOutJsonFile() override;
    virtual void writeHeader() {}
    TqOutJsonFile& begin(const std::string& key, char kind = '{');
    TqOutJsonFile& begin(char kind);
    TqOutJsonFile& put(const std::string& key, const std::string& value, bool quoted = true);
    TqOutJsonFile& put(const std::string& key, const char* value, bool quoted = true) {
        return put(key, std::string{value}, quoted);
    }
    TqOutJsonFile& put(const std::string& key, bool value) { return put(key, std::string{value ? "true" : "false"}, false); }
    TqOutJsonFile& end();
    // JSON string body: quote, backslash and control characters escaped, valid UTF-8 kept,
    // and every byte that is not part of valid UTF-8 written as \u00XX, so any byte
    // sequence gives a valid document.
    static std::string escape(std::string_view text);

private:
    void separator();
    std::stack<char> m_scope;
    std::string m_prefix;
    bool m_empty = true;
};

// Comment text that would reveal design names is left out when identifiers are protected.
std::string textUnlessProtected(const std::string& text);

//######################################################################
// Input files and dependency tracking

class TqFile final {
public:
    static void makeDirPath(const std::string& filename);
    static void makeOutputDir();
    [[noreturn]] static void cantWrite(const std::string& filename);
    [[noreturn]] static void writeFailed(const std::string& filename);
};

class DependEntry final {
public:
    bool isTarget = false;
    bool present = true;
    std::string filename;
    int32_t size = 0;
    uint16_t ino = 0;
    int64_t mtime = 0;
    int64_t ctime = 0;
    THashSha256 hash;

    void refreshStat();
};

class TqDependRegistry final {
public:
    static void addSource(const std::string& filename);
    static void addTarget(const std::string& filename);
    static void writeMakeDeps(const std::string& filename);
    static void writeStamps(const std::string& filename, const std::string& commandLine);
    static bool stampsUpToDate(const std::string& filename, const std::string& commandLine);
    static std::vector<std::string> sourceList();
    static std::string neutralizeQuotes(const std::string& text);
};

class InputFilter final {
public:
    explicit InputFilter(const std::string& pipeCommand);
    ~InputFilter() = default;
    bool readWholefile(const std::string& filename, std::list<std::string>& chunks);

private:
    void readChunks(int fd, std::list<std::string>& chunks);
    std::map<std::string, std::string> m_cache;
    bool m_atEnd = false;
};

//######################################################################
// Identifier protection

class IdProtector final {
public:
    static std::string protectIf(const std::string& name, bool enabled = true);
    static std::string protectWordsIf(const std::string& name, bool enabled = true);
    static std::string passThrough(const std::string& name);
    static void writeIdMap(const std::string& filename);

private:
    IdProtector();
    static IdProtector& s();
    std::string protectIfLocked(const std::string& name);
    std::string passThroughLocked(const std::string& name);

    TqMutex m_mutex;
    std::map<std::string, std::string> m_nameMap;
    std::unordered_set<std::string> m_newIdSet;
};
