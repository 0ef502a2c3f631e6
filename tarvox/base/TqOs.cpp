// Operating-system helpers of the compiler, over the Linux system calls and the shared
// platform layer.

#include "TqOs.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sstream>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TqError.h"
#include "TqOptions.h"
#include "TqString.h"
#include "platform.h"

namespace {

// Both '/' and '\' count as separators when names are taken apart, so "a\b" and "a/b" split the
// same way.
inline bool isSep(char c) { return c == '/' || c == '\\'; }

size_t lastSep(const std::string& name) { return name.find_last_of("/\\"); }

// The cached debug level of this unit; exportEnv and runCommand write their debug lines only when
// it is above zero.
TqDebugLevel s_debugLevel{"TqOs"};

}  // namespace

// The text before the last separator, or "." when there is none; for example, "a/b/c.v" gives
// "a/b".
std::string TqOs::filenameDir(const std::string& filename) {
    const size_t pos = lastSep(filename);
    if (pos == std::string::npos) return ".";
    return filename.substr(0, pos);
}

std::string TqOs::filenameNonDir(const std::string& filename) {
    const size_t pos = lastSep(filename);
    if (pos == std::string::npos) return filename;
    return filename.substr(pos + 1);
}

// Cuts at the first dot of the base name, not the last: "x/a.tar.gz" gives "a" and ".bashrc" gives
// an empty string.
std::string TqOs::filenameNonDirExt(const std::string& filename) {
    std::string base = filenameNonDir(filename);
    const size_t dot = base.find('.');
    if (dot != std::string::npos) base.erase(dot);
    return base;
}

// Like filenameNonDirExt, this works from the first dot, so "a.tar.gz" gives ".tar.gz" and a name
// with no dot gives an empty string.
std::string TqOs::filenameExt(const std::string& filename) {
    const std::string base = filenameNonDir(filename);
    const size_t dot = base.find('.');
    return dot == std::string::npos ? std::string{} : base.substr(dot);
}

// Collapses each run of separators to its first character, drops one trailing separator unless the
// name is just one character, then strips leading "./" pairs; for example, "./a//b/" gives "a/b".
std::string TqOs::filenameClean(const std::string& filename) {
    std::string out;
    out.reserve(filename.size());
    for (const char c : filename) {
        if (isSep(c) && !out.empty() && isSep(out.back())) continue;
        out += c;
    }
    if (out.size() > 1 && isSep(out.back())) out.pop_back();
    while (out.size() > 2 && out[0] == '.' && isSep(out[1])) out.erase(0, 2);
    return out;
}

// Empty and "." parts are skipped, so {".", "obj", "", "x.cpp"} gives "obj/x.cpp". If every part
// is skipped, the result is empty.
std::string TqOs::filenameJoin(std::initializer_list<std::string> names) {
    // Joined with '/', the separator of this platform.
    std::string out;
    for (const std::string& name : names) {
        if (name.empty() || name == ".") continue;
        if (!out.empty()) out += '/';
        out += name;
    }
    return out;
}

// Makes the name absolute against the working directory and normalises it lexically, so symbolic
// links are not resolved. An empty name, a filesystem error or a result of PATH_MAX or more gives
// back the input unchanged.
std::string TqOs::filenameRealPath(const std::string& filename) {
    if (filename.empty()) return filename;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(filename, ec);
    if (ec) return filename;
    std::string out = abs.lexically_normal().string();
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    if (out.size() >= PATH_MAX) return filename;
    return out;
}

// Both names are first made absolute. Then the leading components they share are skipped, one ".."
// is added for each component left in the base, and the rest of the target follows. For example,
// target "/p/q/r" with base "/p/s" gives "../q/r".
std::string TqOs::filenameRelativeTo(const std::string& target, const std::string& base) {
    const std::string a = filenameRealPath(target);
    const std::string b = filenameRealPath(base);
    if (a == b) return ".";
    size_t ia = 0, ib = 0;
    while (ia < a.size() && ib < b.size()) {
        size_t ea = ia, eb = ib;
        while (ea < a.size() && !isSep(a[ea])) ++ea;
        while (eb < b.size() && !isSep(b[eb])) ++eb;
        // The lengths are compared along with the text, so "ab" and "abc" are different
        // components. The empty component before a leading '/' matches in both names.
        if (a.compare(ia, ea - ia, b, ib, eb - ib) != 0) break;
        ia = ea < a.size() ? ea + 1 : ea;
        ib = eb < b.size() ? eb + 1 : eb;
    }
    std::string out;
    while (ib < b.size()) {
        size_t eb = ib;
        while (eb < b.size() && !isSep(b[eb])) ++eb;
        if (!out.empty()) out += '/';
        out += "..";
        ib = eb < b.size() ? eb + 1 : eb;
    }
    if (ia < a.size()) {
        if (!out.empty()) out += '/';
        out += a.substr(ia);
    }
    return filenameClean(out);
}

// An empty name counts as not relative. Only a leading '/' marks a name absolute, so a name
// starting with '\' counts as relative.
bool TqOs::filenameIsRelative(const std::string& filename) {
    return !filename.empty() && filename[0] != '/';
}

std::string TqOs::filenameForwardSlashes(const std::string& filename) {
    std::string out = filename;
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

// Uses std::getline rules: adjacent delimiters give empty pieces, but a trailing delimiter adds no
// final empty piece. For example, "a,,b," gives {"a", "", "b"}, and empty text gives an empty
// deque.
std::deque<std::string> TqOs::splitText(const std::string& text, char delim) {
    std::deque<std::string> out;
    std::istringstream is{text};
    std::string piece;
    while (std::getline(is, piece, delim)) out.push_back(piece);
    return out;
}

// A variable that is set but empty returns "", not the default.
std::string TqOs::getenvRaw(const std::string& name, const std::string& defaultValue) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string{value} : defaultValue;
}

// The default goes through VString::escapeForPath too, not only a value taken from the
// environment.
std::string TqOs::getenvStr(const std::string& name, const std::string& defaultValue) {
    return VString::escapeForPath(getenvRaw(name, defaultValue));
}

// Overwrites any existing value and returns what setenv returns.
int TqOs::exportEnv(const std::string& name, const std::string& value, const std::string& reason) {
    if (s_debugLevel.level() > 0) {
        std::string line = "export " + name + "='" + value + "'";
        if (!reason.empty()) line += "  # " + reason;
        TqError::debugLine("TqOs", __LINE__, line);
    }
    return ::setenv(name.c_str(), value.c_str(), 1);
}

// Expands "$(NAME)", "${NAME}" and "$NAME". A bare name is letters, digits and '_'. Substituted
// values are appended without being scanned again, so a value holding '$' is not expanded a second
// time.
std::string TqOs::substituteEnv(const std::string& text) {
    std::string out;
    size_t pos = 0;
    const auto unmatched = [&] {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
        os << "Unmatched brackets in variable substitution in file: " << text;
        TqError::tqerrorEndFatal(os);
    };
    while (pos < text.size()) {
        const char c = text[pos];
        // A '$' that is the last character is copied as it stands.
        if (c != '$' || pos + 1 >= text.size()) {
            out += c;
            ++pos;
            continue;
        }
        const char open = text[pos + 1];
        if (open == '(' || open == '{') {
            const char close = open == '(' ? ')' : '}';
            const size_t nameStart = pos + 2;
            if (nameStart >= text.size()) unmatched();
            const size_t closePos = text.find(close, nameStart + 1);
            if (closePos == std::string::npos) unmatched();
            const std::string name = text.substr(nameStart, closePos - nameStart);
            const std::string value = getenvStr(name, "");
            // Only a non-empty value is substituted; the scan then resumes just past the closing
            // bracket.
            if (!value.empty()) {
                out += value;
                pos = closePos + 1;
            } else {
                out += open;
                pos = nameStart;
            }
            continue;
        }
        size_t nameEnd = pos + 2;
        while (nameEnd < text.size()
               && (std::isalnum(static_cast<unsigned char>(text[nameEnd])) || text[nameEnd] == '_')) {
            ++nameEnd;
        }
        const std::string name = text.substr(pos + 1, nameEnd - pos - 1);
        const std::string value = getenvStr(name, "");
        // An unset or empty bare variable leaves its '$' in the output and the scan resumes after
        // it, so "$NAME" stays as written.
        if (!value.empty()) {
            out += value;
            pos = nameEnd;
        } else {
            out += '$';
            ++pos;
        }
    }
    return out;
}

// Mode 0777 is narrowed by the process umask. mkdir's -1 is passed back, for example when the
// directory already exists.
int TqOs::makeDir(const std::string& dirname) { return ::mkdir(dirname.c_str(), 0777); }

// Opens the file read-only and closes it at once. The result is close's return value, or -1 when
// open gave no descriptor above zero.
int TqOs::refreshFileView(const std::string& filename) {
    const int fd = ::open(filename.c_str(), O_RDONLY);
    if (fd > 0) return ::close(fd);
    return -1;
}

// Matches each entry's bare name against the pattern. A directory that cannot be listed, and any
// unlink that fails, are passed over silently.
void TqOs::unlinkMatching(const std::string& dir, const std::string& pattern) {
    std::vector<plat_dir_entry> entries;
    if (!plat_list_dir(dir.c_str(), entries)) return;
    for (const plat_dir_entry& entry : entries) {
        if (VString::matchWildcard(entry.name, pattern)) ::unlink((dir + "/" + entry.name).c_str());
    }
}

// The delimiter is consumed but not returned; at end of input the result is empty.
std::string TqOs::readLine(std::istream& is, char delim) {
    std::string line;
    std::getline(is, line, delim);
    return line;
}

// The joined command text is only for messages; plat_spawn receives the arguments separately.
int TqOs::runCommand(const std::vector<std::string>& argv) {
    std::string command;
    for (const std::string& arg : argv) {
        if (!command.empty()) command += ' ';
        command += arg;
    }
    if (s_debugLevel.level() > 0) TqError::debugLine("TqOs", __LINE__, "Running system: " + command);
    plat_spawn_opts opts;
    opts.argv = argv;
    std::string err;
    int status = -1;
    if (!argv.empty()) {
        const long pid = plat_spawn(opts, &err);
        if (pid >= 0) status = plat_wait(pid);
    }
    // Both an empty argv and a spawn that returned a negative pid leave status at -1, which is
    // fatal. When the spawner gave no text and errno is zero, ENOENT's message is shown.
    if (status == -1) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
        os << "Failed to execute command:" << command << " "
           << (err.empty() ? std::string{std::strerror(errno ? errno : ENOENT)} : err);
        TqError::tqerrorEndFatal(os);
    }
    // The unsigned cast also makes every negative status other than -1 exceed the bound, so those
    // are fatal as well.
    if (static_cast<uint32_t>(status) > 0x3FFFFFFFu) {
        TQ_FATAL_SRC("TqOs", "system(" << command << ") returned unexpected value of " << status);
    }
    if (s_debugLevel.level() > 0) {
        TqError::debugLine("TqOs", __LINE__, command + " returned exit code of " + std::to_string(status));
    }
    return status;
}

double TqOs::wallTime() { return plat_clock_wall(); }

// User CPU time of this process only, excluding system time; 0.0 if getrusage fails.
double TqOs::cpuTime() {
    struct rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    return static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6;
}

// Wall-clock time, so it can jump when the system clock is set. For example, tv_sec 2 and tv_nsec
// 500000 give 2000500.
uint64_t TqOs::nowMicroseconds() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// For example, 1500000 becomes 1 s and 500000000 ns. nanosleep writes the time left back into ts,
// so an interrupted sleep resumes with only the remainder.
void TqOs::sleepMicros(int64_t micros) {
    if (micros <= 0) return;
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(micros / 1000000);
    ts.tv_nsec = static_cast<long>((micros % 1000000) * 1000);
    while (::nanosleep(&ts, &ts) == -1 && errno == EINTR) {}
}

void TqOs::memoryUsage(uint64_t& peakBytes, uint64_t& currentBytes) {
    peakBytes = plat_mem_peak();
    currentBytes = plat_mem_resident();
}

// Never less than 1, even when the platform reports zero or an error.
unsigned TqOs::processorCount() {
    const int n = plat_cpu_count();
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

// Falls back to processor 0 when sched_getcpu fails.
unsigned TqOs::currentProcessor() {
    const int cpu = ::sched_getcpu();
    return cpu < 0 ? 0u : static_cast<unsigned>(cpu);
}

std::string TqOs::systemRandomBytes(size_t length) {
    std::string out(length, '\xff');
    size_t got = 0;
    // getrandom may fill less than asked, so the loop keeps going until length bytes are in.
    // Interrupted calls are retried and any other error is fatal.
    while (got < length) {
        const ssize_t n = ::getrandom(out.data() + got, length - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
            os << "Could not acquire random data. Try specifying a key instead.";
            TqError::tqerrorEndFatal(os);
        }
        got += static_cast<size_t>(n);
    }
    return out;
}

// Returns the sum of the two state words taken before this step, then advances both words in
// place. rotl is only correct for shifts 1 to 63; it is called here with 55 and 36.
uint64_t TqOs::randomStep(uint64_t state[2]) {
    const auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    const uint64_t s0 = state[0];
    uint64_t s1 = state[1];
    const uint64_t result = s0 + s1;
    s1 ^= s0;
    state[0] = rotl(s0, 55) ^ s1 ^ (s1 << 14);
    state[1] = rotl(s1, 36);
    return result;
}
