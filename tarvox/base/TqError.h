#pragma once
// Diagnostic codes, the process-wide diagnostics state and its static front, the prefix of
// debug lines, and the to-text conversions used all over the compiler.

#include <bitset>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "TqThreadPool.h"

class FileLine;

//######################################################################
// Diagnostic codes

class TqErrorCode final {
public:
    enum en : uint8_t {
#define TQ_ERROR_CODE(id, text, kind, flags) id,
#include "TqErrorCode.def"
#undef TQ_ERROR_CODE
        _ENUM_END
    };
    static_assert(MAX == 146, "the code numbers are fixed");

    en m_e = MIN;

    constexpr TqErrorCode() = default;
    constexpr TqErrorCode(en e) : m_e{e} {}  // NOLINT: codes convert implicitly
    // Looks a name up, ignoring case; LITENDIAN reads as ASCRANGE; unknown names give ERROR.
    explicit TqErrorCode(std::string_view name);
    constexpr operator en() const { return m_e; }

    const char* name() const;
    std::string url() const;
    bool styleError() const;
    bool lintError() const;
    bool defaultsOff() const;   // off in the default enable set
    bool pretendErrorDefault() const;
    bool dangerous() const { return m_e == COMBDLY; }  // changes simulation results
    bool isNamed() const { return m_e >= FIRST_NAMED; }
    bool isFatal() const { return m_e == FATAL || m_e == FATALMANY || m_e == FATALSRC; }
    // Calls fn with each code this code stands for when codes are switched.
    void forEachMember(const std::function<void(TqErrorCode)>& fn) const;
};

//######################################################################
// Text conversions

struct DeclRange final {
    int32_t left = 0;
    int32_t right = 0;
    bool ranged = false;
};

template <class T>
std::string cvtToStr(const T& value) {
    if constexpr (std::is_pointer_v<T>) {
        if (!value) return "0";
        std::ostringstream os;
        os << static_cast<const void*>(value);
        return os.str();
    } else if constexpr (std::is_same_v<T, DeclRange>) {
        if (!value.ranged) return "[norg]";
        return "[" + std::to_string(value.left) + ":" + std::to_string(value.right) + "]";
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, value);
    } else {
        std::ostringstream os;
        os << value;
        return os.str();
    }
}

//######################################################################
// Diagnostics state

class TqErrorMessage final {
public:
    TqErrorCode code = TqErrorCode::MIN;
    std::string text;
    FileLine* fileline = nullptr;
    std::vector<FileLine*> related;
};

class TqErrorGuarded final {
public:
    using CodeBits = std::bitset<TqErrorCode::MAX + 1>;

    bool toldManual = false;
    bool toldFatalCause = false;
    TqErrorMessage message;
    bool errorSuppressed = false;
    std::set<std::string> messages;
    std::function<void()> errorCallback;
    bool contextAdded = false;
    int32_t warnCount = 0;
    int32_t errorCount = 0;
    CodeBits pretendErrors;
    CodeBits describedCodes;
    CodeBits shownSuppressed;
    int32_t debugDefault = 0;
    int32_t errorLimit = 50;
    bool warnFatal = true;
    std::ostringstream errorStream;
    TqRecursiveMutex mutex;

    std::ostringstream& tqerrorPrep(TqErrorCode code);
    void tqerrorEnd(std::ostringstream& str, const std::string& extra, FileLine* filelinep);
    void tqerrorEndGuts(std::ostringstream& str, const std::string& extra, FileLine* filelinep);
    std::string msgPrefix() const;
    std::string warnMore();
    bool isError(TqErrorCode code, bool suppressed) const;
    void suppressMessage();
    void pretendError(TqErrorCode code, bool flag) { pretendErrors[code] = flag; }
    [[noreturn]] void exitAfterFatal();
    static std::string stripWarnMarkers(std::string_view text, bool stripContext);

private:
    [[noreturn]] void fatalPath();
};

// Static front of the one diagnostics state. Messages: tqerrorPrep, write into the stream,
// then exactly one end call on the same thread.
class TqError final {
public:
    static TqErrorGuarded& s();
    static std::ostringstream& tqerrorPrep(TqErrorCode code);
    static std::ostringstream& tqerrorPrepFileLine(TqErrorCode code, const char* srcRef, int line);
    static void tqerrorEnd(std::ostringstream& str);
    static void tqerrorEnd(std::ostringstream& str, const std::string& extra, FileLine* filelinep);
    [[noreturn]] static void tqerrorEndFatal(std::ostringstream& str);
    static int errorCount();
    static int warnCount();
    static void errorLimit(int n);
    static void pretendError(TqErrorCode code, bool flag);
    static bool isPretendError(TqErrorCode code);
    static void exitIfErrors();
    static std::string lineStr(const char* filename, int lineno);
    static void init();
    [[noreturn]] static void abortOrExit();
    // "Internal Error: " + srcRef + ":" + line + ":" + text on the error stream, then abort.
    [[noreturn]] static void internalError(const char* srcRef, int line, std::string_view text);
    // A debug line: "- " + lineStr + text (with a newline when missing) to standard output.
    static void debugLine(const char* srcRef, int line, std::string_view text);
};

// Internal consistency checks: a fatal FATALSRC message naming the checking unit and line.
#define TQ_FATAL_SRC(srcRef, text) \
    do { \
        std::ostringstream& tq_os_ = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, srcRef, __LINE__); \
        tq_os_ << text; \
        TqError::tqerrorEndFatal(tq_os_); \
    } while (false)
