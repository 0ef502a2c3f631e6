#pragma once
// The compiler driver: the option table, the checks made once every option is read, the
// install paths and version report, and the build run.

#include <string>
#include <vector>

#include "TqOptions.h"

class FileLine;
class TqOptionParser;

class TqDriver final {
public:
    // Registers the whole option table on a fresh parser for one option list.
    static void registerOptions(TqOptions& opt, TqOptionParser& parser, FileLine* fl, const std::string& optDir);
    // Debug level of the option reader.
    static int debugOptions();
    // A job count option's value: 0 is the processor count, negatives are an error and give
    // 1, and counts past MAX_JOBS are capped with a warning.
    static int jobCount(FileLine* fl, const std::string& option, const char* valuep);
    static constexpr int MAX_JOBS = 1024;
    // Ends the run successfully (ending options such as "-version").
    [[noreturn]] static void exitSuccess();

    // Install root: TARVOX_ROOT, else share/tarvox beside the program's bin folder.
    static std::string installRoot();
    static std::string versionText();
    static std::string configurationReport();

    // Builds the model with make: the arguments of the make run, and the run itself, whose
    // result is the exit status (a failed make is non-zero; a signal n gives 128+n).
    static std::vector<std::string> makeCommand(const TqOptions& opt);
    static int runMake(const TqOptions& opt);
    // The top-level flow over the passes of the pass table, and the table's pass names.
    static void compileDesign(const std::string& argString);
    static std::vector<std::string> passNames();
    static int debugDriver();
    // The self-tests of the compiler's parts that exist.
    static void selfTest();
};

// The words of option-file text, split by its quoting rules.
std::vector<std::string> tqSplitOptionWords(const std::string& text);
