#pragma once
// The global compilation state, as far as the base layer needs it: the options, the thread
// pool of the run, the main thread and the design root (which the syntax tree provides).

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "TqOptions.h"

class TqThreadPool;
class AstNetlist;

class TqGlobal final {
public:
    TqOptions opt;

    TqGlobal();
    ~TqGlobal();

    TqThreadPool* threadPool() const { return pool.get(); }
    // Hands the run's one pool to the global state; a second one is an internal error.
    void setThreadPool(std::unique_ptr<TqThreadPool> newPool);
    std::thread::id mainThreadId() const { return mainThread; }
    AstNetlist* netlist() const { return rootp; }
    void netlist(AstNetlist* nodep) { rootp = nodep; }

    // Name of a numbered debug file in the output directory.
    std::string debugFilename(const std::string& nameComment, int newNumber) const;
    static std::string threeDigitNumber(int32_t number);

    // Releases what the global state owns (the thread pool included).
    void shutdown();

private:
    std::unique_ptr<TqThreadPool> pool;
    std::thread::id mainThread;
    AstNetlist* rootp = nullptr;
};

extern TqGlobal tqGlobal;
