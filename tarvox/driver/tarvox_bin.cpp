// tarvox_bin: reads the command line, runs the compilation and, in the build modes, make.

#include <cstdlib>
#include <iostream>
#include <string>

#include "TqDriver.h"
#include "TqError.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqOs.h"
#include "TqStats.h"
#include "TqThreadPool.h"

namespace {

// Random choices of the compiler repeat from run to run of the same command line.
unsigned seedFor(const std::string& text) {
    // 32-bit FNV-1a: the offset basis, then for each byte an XOR followed by a multiply by the FNV
    // prime, wrapping modulo 2^32.
    uint32_t hash = 2166136261u;
    for (const unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(true);
    std::string argString;
    // Arguments are joined with single spaces and argv[0] is left out, so the seed depends only on
    // the options and not on where the program was started from.
    for (int i = 1; i < argc; ++i) argString += (i > 1 ? " " : "") + std::string{argv[i]};
    std::srand(seedFor(argString));
    TqOptions& opt = tqGlobal.opt;
    opt.buildDepBin = TqOs::filenameClean(argv[0]);
    FileLine commandLine{"<command-line>"};
    opt.parseCommandLine(&commandLine, argc - 1, argv + 1);
    opt.resolveOptions();
    if (opt.stdPackage) {
        opt.stdPackagePath = TqDriver::installRoot() + "/include/tarvoxed_std.sv";
        opt.stdWaiverPath = TqDriver::installRoot() + "/include/tarvoxed_std_waiver.duz";
    }
    // Errors from parsing or resolving stop the run here, before the thread pool is created.
    TqError::exitIfErrors();
    // Whether mutexes are active is decided from the job count before the pool that uses them
    // exists.
    TqMutexSwitch::configure(opt.tarvoxateJobs > 1);
    tqGlobal.setThreadPool(std::make_unique<TqThreadPool>(opt.tarvoxateJobs));
    if (opt.debugSelfTest) TqDriver::selfTest();
    if (opt.tarvoxate) {
        TqDriver::compileDesign(argString);
    } else if (TqDriver::debugDriver() >= 1) {
        TqError::debugLine("Tarvox", __LINE__, "Option --no-tarvoxate: Skip Tarvoxation");
    }
    if (opt.build) {
        // The build runs only under the gmake make system; any other setting reports an error
        // whose text depends on whether json was chosen, and then exits.
        if (!opt.makeSystemGmake) {
            std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
            os << (opt.makeSystemJson ? "--build cannot use json build." : "--build requires Vessa Make.");
            TqError::tqerrorEnd(os);
            TqError::exitIfErrors();
        }
        if (TqDriver::debugDriver() >= 1) TqError::debugLine("Tarvox", __LINE__, "Start Build");
        const std::vector<std::string> command = TqDriver::makeCommand(opt);
        // The command runs as a list of arguments; the words are joined into one string only for
        // the error message.
        const int status = TqOs::runCommand(command);
        if (status != 0) {
            std::string text;
            for (const std::string& word : command) text += (text.empty() ? "" : " ") + word;
            std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
            os << "'" << text << "' exited with " << status << "\n";
            TqError::tqerrorEnd(os);
            std::cout.flush();
            // The exit status of make becomes the exit status of the program, and shutdown is
            // skipped on this path.
            return status;
        }
    }
    if (TqDriver::debugDriver() >= 1) TqError::debugLine("Tarvox", __LINE__, "Done, Exiting...");
    tqGlobal.shutdown();
    return 0;
}
