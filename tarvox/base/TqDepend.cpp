// The registry of files a run reads and writes, the make dependency and time-stamp files,
// the output directory, and whole-file input.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "TqError.h"
#include "TqFile.h"
#include "TqGlobal.h"
#include "TqOs.h"
#include "platform.h"

namespace {

// This debug level, named "TqFile", gates the informational and debug output in this file.
TqDebugLevel s_debugLevel{"TqFile"};

// names records every file seen, so a file is registered once. entries is keyed by name, so every
// listing below comes out in name order.
struct Registry {
    TqMutex lock;
    std::set<std::string> names;
    std::map<std::string, DependEntry> entries;  // ordered by name
};

Registry& registry() {
    // The registry is allocated once and never deleted, so it outlives the destructors of other
    // static objects.
    static Registry* const s_registryp = new Registry;
    return *s_registryp;
}

void debugLine(int line, const std::string& text) { TqError::debugLine("TqFile", line, text); }

}  // namespace

//######################################################################
// TqFile

void TqFile::makeDirPath(const std::string& filename) {
    const std::string& dir = tqGlobal.opt.makeDirectory;
    if (filename == "nul" || filename == "/dev/null") return;
    // Only files under makeDirectory followed by '/' create the output directory. For example,
    // with dir "obj", "obj/a.mk" does, while "objx/a.mk" and "obj" itself do not.
    if (filename.size() > dir.size() && filename.compare(0, dir.size(), dir) == 0 && filename[dir.size()] == '/') {
        makeOutputDir();
    }
}

void TqFile::makeOutputDir() {
    // Once per run, whichever thread opens the first output file.
    static std::once_flag s_once;
    // call_once makes only the first caller create the directories, even across threads.
    std::call_once(s_once, [] {
        // Parents are made too, so that a nested output directory works on a fresh tree.
        plat_mkdirs(tqGlobal.opt.makeDirectory.c_str());
        if (tqGlobal.opt.hierTop()) {
            // Hierarchical top runs also get a "<modelPrefix>__hier.dir" subdirectory.
            TqOs::makeDir(tqGlobal.opt.makeDirectory + "/" + tqGlobal.opt.modelPrefix + "__hier.dir");
        }
    });
}

void TqFile::cantWrite(const std::string& filename) {
    std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
    os << "Can't write file: " << filename;
    TqError::tqerrorEndFatal(os);
}

void TqFile::writeFailed(const std::string& filename) {
    // errno is saved before the stream and strerror calls can change it. A zero errno is reported
    // as EIO.
    const int err = errno;
    std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
    os << "Write error on file: " << filename << ": " << std::strerror(err ? err : EIO);
    TqError::tqerrorEndFatal(os);
}

//######################################################################
// DependEntry and the registry

void DependEntry::refreshStat() {
    // An mtime of 0 means the file has not been looked at yet; any earlier result, even a failed
    // stat, is kept.
    if (mtime != 0) return;
    struct stat st {};
    if (::stat(filename.c_str(), &st) != 0) {
        size = 0;
        ino = 0;
        ctime = 0;
        // A failed stat sets mtime to 1 so the entry counts as loaded, and clears present so
        // sourceList leaves the file out.
        mtime = 1;
        present = false;
        if (s_debugLevel.level() >= 1) std::cout << "-Info: File not statable: " << filename << std::endl;
        return;
    }
    // Size is kept as int32 and inode as its low 16 bits. The stamp check compares against the
    // same narrowed values.
    size = static_cast<int32_t>(st.st_size);
    ino = static_cast<uint16_t>(st.st_ino);
    mtime = static_cast<int64_t>(st.st_mtime);
    ctime = static_cast<int64_t>(st.st_ctime);
    if (mtime == 0) mtime = 1;  // a loaded status is never taken for an unloaded one
    // Targets and files over 0x100000 bytes are not hashed; their digest stays empty and is
    // written as "unhashed".
    if (!isTarget && st.st_size <= 0x100000) hash.insertFile(filename);
}

void TqDependRegistry::addSource(const std::string& filename) {
    Registry& r = registry();
    TqScopedLock lock{r.lock};
    // The first registration of a name decides its kind; adding a known name again, as source or
    // target, does nothing.
    if (!r.names.insert(filename).second) return;
    DependEntry& entry = r.entries[filename];
    entry.filename = filename;
    entry.isTarget = false;
    // Sources are stat'ed and hashed when added. Targets are first stat'ed in writeStamps.
    entry.refreshStat();
}

void TqDependRegistry::addTarget(const std::string& filename) {
    Registry& r = registry();
    TqScopedLock lock{r.lock};
    if (!r.names.insert(filename).second) return;
    DependEntry& entry = r.entries[filename];
    entry.filename = filename;
    entry.isTarget = true;
}

// Returns the sources that could be stat'ed, in name order.
std::vector<std::string> TqDependRegistry::sourceList() {
    std::vector<std::string> out;
    for (const auto& [name, entry] : registry().entries) {
        if (!entry.isTarget && entry.present) out.push_back(name);
    }
    return out;
}

// Quotes and newlines become '_', so the text fits in one quoted field on one line. For example,
// `-D"x"` becomes `-D_x_`. Writing and checking apply the same change, so equal command lines
// compare equal.
std::string TqDependRegistry::neutralizeQuotes(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '"' || c == '\n') c = '_';
    }
    return out;
}

void TqDependRegistry::writeMakeDeps(const std::string& filename) {
    // The dependency file registers itself first, so it is listed among its own targets.
    addTarget(filename);
    TqFile::makeDirPath(filename);
    std::ofstream os{filename, std::ios::out | std::ios::trunc};
    if (!os) TqFile::cantWrite(filename);
    const Registry& r = registry();
    for (const auto& [name, entry] : r.entries) {
        if (entry.isTarget) os << name << " ";
    }
    // Produces "t1 t2  : depbin s1 s2 " on one line: every target, then the dependency binary and
    // every source.
    os << " : " << tqGlobal.opt.buildDepBin << " ";
    for (const auto& [name, entry] : r.entries) {
        if (!entry.isTarget) os << name << " ";
    }
    os << "\n";
    // With makePhony, each source also gets an empty rule of its own.
    if (tqGlobal.opt.makePhony) {
        os << "\n";
        for (const auto& [name, entry] : r.entries) {
            if (!entry.isTarget) os << name << ":\n";
        }
    }
    // Write errors are checked after close, so that failures while flushing are reported too.
    os.close();
    if (!os) TqFile::writeFailed(filename);
}

void TqDependRegistry::writeStamps(const std::string& filename, const std::string& commandLine) {
    addTarget(filename);
    TqFile::makeDirPath(filename);
    std::ofstream os{filename, std::ios::out | std::ios::trunc};
    if (!os) TqFile::cantWrite(filename);
    os << "# DESCRIPTION: Tarvox output: Timestamp data for --skip-identical.  Delete at will.\n";
    // The second line holds 'C' and the masked, neutralized command line in quotes, which
    // stampsUpToDate compares first.
    os << "C \"" << neutralizeQuotes(TqOptions::maskSecrets(commandLine)) << "\"\n";
    const std::string emptyDigest = THashSha256{}.digestSymbol();
    for (auto& [name, entry] : registry().entries) {
        // refreshStat skips entries already loaded, so sources keep their stat from registration
        // and only targets are stat'ed here.
        TqOs::refreshFileView(name);
        entry.refreshStat();
        // The stamp file is still being written, so its own size and inode are recorded as 0.
        const bool self = name == filename;
        std::string digest = entry.hash.digestSymbol();
        if (digest == emptyDigest) digest = "unhashed";
        char line[160];
        // Each line holds kind (S or T), size, inode, ctime, a zero, mtime, a zero, then the
        // quoted digest and name.
        std::snprintf(line, sizeof(line), "%s  %8" PRId32 " %8u %11" PRId64 " %11d %11" PRId64 " %11d",
                      entry.isTarget ? "T" : "S", self ? 0 : entry.size, self ? 0u : unsigned{entry.ino},
                      entry.ctime, 0, entry.mtime, 0);
        os << line << " \"" << digest << "\" \"" << name << "\"\n";
    }
    os.close();
    if (!os) TqFile::writeFailed(filename);
}

bool TqDependRegistry::stampsUpToDate(const std::string& filename, const std::string& commandLine) {
    const int level = s_debugLevel.level();
    std::ifstream is{filename};
    if (!is) {
        if (level >= 2) debugLine(__LINE__, "   --check-times failed: no input " + filename);
        return false;
    }
    std::string skipLine;
    // The description line is skipped, then 'C' and the opening quote are consumed before the
    // command line is read up to the closing quote.
    std::getline(is, skipLine);
    char chC = 0, chQuote = 0;
    is >> chC >> chQuote;
    const std::string cmd = TqOs::readLine(is, '"');
    if (cmd != neutralizeQuotes(TqOptions::maskSecrets(commandLine))) {
        if (level >= 2) debugLine(__LINE__, "   --check-times failed: different command line");
        return false;
    }
    // Setting TARVOX_DEBUG_SKIP_HASH to a non-empty value turns off the hash fallback, so any
    // change in stat data counts as out of date.
    const bool hashingAllowed = TqOs::getenvStr("TARVOX_DEBUG_SKIP_HASH", "").empty();
    if (is.eof()) return true;
    while (true) {
        char kind = 0;
        int32_t size = 0;
        uint16_t ino = 0;
        is >> kind >> size >> ino;
        // The file list ends when reading the kind, size and inode reaches end of input, which
        // means every file passed.
        if (is.eof()) return true;
        int64_t ctime = 0, ctimeNs = 0, mtime = 0, mtimeNs = 0;
        char quote = 0;
        is >> ctime >> ctimeNs >> mtime >> mtimeNs;
        is >> quote;
        const std::string hash = TqOs::readLine(is, '"');
        is >> quote;
        const std::string name = TqOs::readLine(is, '"');
        if (level >= 9) {
            debugLine(__LINE__, std::string{" got d="} + kind + " s=" + std::to_string(size) + " ct="
                                    + std::to_string(ctime) + "." + std::to_string(ctimeNs) + " mt="
                                    + std::to_string(mtime) + "." + std::to_string(mtimeNs) + " h=" + hash
                                    + " fn= " + name);
        }
        TqOs::refreshFileView(name);
        struct stat st {};
        // An empty or no longer statable name fails the check.
        if (name.empty() || ::stat(name.c_str(), &st) != 0) {
            if (level >= 2) debugLine(__LINE__, "   --check-times failed: missing " + name);
            return false;
        }
        if (level >= 9) {
            debugLine(__LINE__, " nowSt  s=" + std::to_string(st.st_size) + " mt=" + std::to_string(st.st_mtime)
                                    + " ct=" + std::to_string(st.st_ctime));
        }
        // The stamp file only has to exist, since its recorded size and inode are 0.
        if (name == filename) continue;
        // A file passes if it has not shrunk, keeps its inode and ctime, and its mtime is at most
        // 20 seconds past the recorded one. For example, recorded 1000 passes at 1015 and falls
        // through to the hash at 1021.
        const bool unchanged = static_cast<int64_t>(st.st_size) >= size
                               && static_cast<uint16_t>(st.st_ino) == ino
                               && static_cast<int64_t>(st.st_ctime) == ctime && ctimeNs == 0
                               && static_cast<int64_t>(st.st_mtime) <= mtime + 20;
        if (unchanged) continue;
        if (level >= 2) {
            debugLine(__LINE__, "   --check-times: out-of-date " + name + "; " + std::to_string(st.st_size) + "=?"
                                    + std::to_string(size) + " " + std::to_string(st.st_ctime) + ".0=?"
                                    + std::to_string(ctime) + "." + std::to_string(ctimeNs) + " "
                                    + std::to_string(st.st_mtime) + ".0=?" + std::to_string(mtime) + "."
                                    + std::to_string(mtimeNs));
        }
        // When the stat data differs, the file's current SHA-256 decides; a matching digest still
        // counts as unchanged.
        if (!hashingAllowed || hash == "unhashed") return false;
        THashSha256 current;
        current.insertFile(name);
        const std::string digest = current.digestSymbol();
        if (digest != hash) {
            if (level >= 2) debugLine(__LINE__, "   --check-times: hash differs " + name + "; " + digest + "=?" + hash);
            return false;
        }
    }
}

//######################################################################
// InputFilter

InputFilter::InputFilter(const std::string& pipeCommand) {
    // Any non-empty pipe command is fatal here, so only direct file reads are supported.
    if (!pipeCommand.empty()) TQ_FATAL_SRC("TqFile", "--pipe-filter not implemented on this platform");
}

bool InputFilter::readWholefile(const std::string& filename, std::list<std::string>& chunks) {
    const auto it = m_cache.find(filename);
    // A cached file is appended as one chunk holding its whole content.
    if (it != m_cache.end()) {
        chunks.push_back(it->second);
        return true;
    }
    const int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
    // If open fails, false is returned and chunks is left as it was.
    if (fd < 0) return false;
    // The end flag is cleared so each file is read to its own end.
    m_atEnd = false;
    readChunks(fd, chunks);
    ::close(fd);
    size_t total = 0;
    for (const std::string& chunk : chunks) total += chunk.size();
    // Only totals under 65536 bytes are cached, joined into one string.
    if (total < 65536) {
        std::string whole;
        whole.reserve(total);
        for (const std::string& chunk : chunks) whole += chunk;
        m_cache.emplace(filename, std::move(whole));
    }
    return true;
}

void InputFilter::readChunks(int fd, std::list<std::string>& chunks) {
    std::string buf(65536, '\0');
    // Reads 64 KiB blocks. EINTR and EAGAIN wait 1000 microseconds and retry; end of file and any
    // other error both end the loop.
    while (!m_atEnd) {
        const ssize_t got = ::read(fd, buf.data(), buf.size());
        if (got > 0) {
            chunks.emplace_back(buf.data(), static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            TqOs::sleepMicros(1000);
            continue;
        }
        m_atEnd = true;
    }
}
