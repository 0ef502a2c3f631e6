#pragma once
// Operating-system helpers of the compiler: file-name arithmetic, environment, directories,
// clocks, memory figures, processors, random bytes, sleeping and running commands.

#include <cstdint>
#include <deque>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

class TqOs final {
public:
    // File names ('/' and '\' both separate directories when a name is taken apart).
    static std::string filenameDir(const std::string& filename);
    static std::string filenameNonDir(const std::string& filename);
    static std::string filenameNonDirExt(const std::string& filename);
    static std::string filenameExt(const std::string& filename);
    static std::string filenameClean(const std::string& filename);
    static std::string filenameJoin(std::initializer_list<std::string> names);
    static std::string filenameRealPath(const std::string& filename);
    static std::string filenameRelativeTo(const std::string& target, const std::string& base);
    static bool filenameIsRelative(const std::string& filename);
    static std::string filenameForwardSlashes(const std::string& filename);

    static std::deque<std::string> splitText(const std::string& text, char delim);

    // Environment
    static std::string getenvStr(const std::string& name, const std::string& defaultValue);
    static std::string getenvRaw(const std::string& name, const std::string& defaultValue);
    static int exportEnv(const std::string& name, const std::string& value, const std::string& reason);
    static std::string substituteEnv(const std::string& text);

    // Files and directories
    static int makeDir(const std::string& dirname);
    static int refreshFileView(const std::string& filename);
    static void unlinkMatching(const std::string& dir, const std::string& pattern);
    static std::string readLine(std::istream& is, char delim);

    // Processes, clocks and the machine
    // Runs a program with its arguments (no shell) and returns its exit status.
    static int runCommand(const std::vector<std::string>& argv);
    static double wallTime();
    static double cpuTime();
    static uint64_t nowMicroseconds();
    static void sleepMicros(int64_t micros);
    static void memoryUsage(uint64_t& peakBytes, uint64_t& currentBytes);
    static unsigned processorCount();
    static unsigned currentProcessor();
    static std::string systemRandomBytes(size_t length);
    static uint64_t randomStep(uint64_t state[2]);

    static void selfTest() {}
    static void memoryReleaseHook() {}
};
