// The mutex and the worker pool, under load and at their edges.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "TqError.h"
#include "TqFile.h"
#include "TqFileLine.h"
#include "TqStats.h"
#include "TqGlobal.h"
#include "TqThreadPool.h"
#include "isolate.h"

namespace {
// Threads are on for this whole test program, as with more than one compile job.
const bool s_switchOn = (TqMutexSwitch::configure(true), true);
}  // namespace

// Twenty rounds of 500 jobs each on six workers. Each job adds its index to an atomic and also
// bumps a plain counter under TqMutex, so a lost increment would show up as a wrong count.
// Checking the count after every round also tests that waitIdle returns only once every queued job
// has finished.
TEST(ThreadPool, ManyJobsUnderLoad) {
    TqThreadPool pool{6};
    EXPECT_EQ(pool.workerCount(), 6u);
    TqMutex m;
    long guarded = 0;
    std::atomic<long> atomicSum{0};
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 500; ++i) {
            // The index is captured by value because the loop moves on before the job runs; the
            // counters and the mutex are captured by reference.
            pool.enqueue([&, i] {
                atomicSum += i;
                TqScopedLock lock{m};
                guarded += 1;
            });
        }
        pool.waitIdle();
        // After round r the guarded count must be exactly (r + 1) * 500, for example 1500 after
        // the third round.
        EXPECT_EQ(guarded, (round + 1) * 500L);
    }
    // Each round adds 0 + 1 + ... + 499 = 124750, so twenty rounds give 2495000.
    EXPECT_EQ(atomicSum.load(), 20L * (499L * 500L / 2));
}

// A pool asked for zero or for one thread starts no workers, and enqueue runs the job on the
// caller before it returns; waitIdle on such a pool must still return.
TEST(ThreadPool, InlineWithoutWorkers) {
    for (int threads : {0, 1}) {
        TqThreadPool pool{threads};
        EXPECT_EQ(pool.workerCount(), 0u);
        int value = 0;
        pool.enqueue([&] { value = 5; });
        EXPECT_EQ(value, 5) << "the job has run when enqueue returns";
        pool.waitIdle();
    }
}

// Two blocking jobs occupy both workers, so the 50 later jobs can only sit in the queue. Leaving
// the scope destroys the pool while those two jobs are still spinning. The test passes only if the
// destructor waits for the running jobs and never runs the queued ones, giving exactly two runs.
TEST(ThreadPool, DestroyWithQueuedJobsDropsThem) {
    std::atomic<int> started{0};
    std::atomic<int> ran{0};
    std::atomic<bool> release{false};
    std::thread releaser;
    {
        TqThreadPool pool{2};
        for (int i = 0; i < 2; ++i) {
            pool.enqueue([&] {
                ++started;
                while (!release) std::this_thread::yield();
                ++ran;
            });
        }
        while (started < 2) std::this_thread::yield();
        // These are enqueued only after both workers have started, so none of them can be picked
        // up before the pool is destroyed.
        for (int i = 0; i < 50; ++i) pool.enqueue([&] { ++ran; });
        // This thread must exist before the pool's destructor blocks on the spinning jobs, because
        // it is the only thing that ends them; without it the scope exit would never return.
        releaser = std::thread{[&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        }};
    }  // waits for the two running jobs, drops the 50 queued ones
    // Joined only after the scope, once the releaser has already let the two jobs finish.
    releaser.join();
    EXPECT_EQ(ran.load(), 2);
}

// The owning thread must be able to lock twice without deadlock. After two unlocks another thread
// must be able to take the mutex, so a missing unlock would leave that thread blocked and hang the
// join.
TEST(ThreadPool, RecursiveMutexLocksTwice) {
    TqRecursiveMutex m;
    m.lock();
    m.lock();
    m.unlock();
    m.unlock();
    std::atomic<bool> got{false};
    std::thread other{[&] {
        TqScopedLock lock{m};
        got = true;
    }};
    other.join();
    EXPECT_TRUE(got);
}

// Each isolated run reports its exit code, signal, standard output and standard error. Creating a
// ThreadScope with no global pool must exit with code 1 and the quoted message. The second run
// sets a four-thread pool and runs the pool's self-test. An empty scope must close, and 100 jobs
// in a scope must all have run by the time it closes. Installing a second pool must then exit with
// code 1.
TEST(ThreadPool, ScopesAndSelfTest) {
    const Isolated noPool = runIsolated([] { TqThreadScope scope; });
    EXPECT_EQ(noPool.exitCode, 1);
    EXPECT_NE(noPool.err.find("ThreadPool must be initialized before ThreadScope."), std::string::npos);
    const Isolated withPool = runIsolated([] {
        tqGlobal.opt.tarvoxateJobs = 4;
        tqGlobal.setThreadPool(std::make_unique<TqThreadPool>(4));
        TqThreadPool::selfTest();
        {
            TqThreadScope empty;
        }
        std::atomic<int> count{0};
        {
            TqThreadScope scope;
            for (int i = 0; i < 100; ++i) scope.enqueue([&] { ++count; });
        }
        // Printed after the scope closes, so "100" shows that closing the scope waits for its
        // jobs.
        std::cout << count.load();
        // A second pool is refused, and this ends the run with the singleton message.
        tqGlobal.setThreadPool(std::make_unique<TqThreadPool>(2));
    });
    EXPECT_EQ(withPool.out, "100");
    EXPECT_EQ(withPool.exitCode, 1);
    EXPECT_NE(withPool.err.find("attempted to create multiple threadPool singletons"), std::string::npos);
}

// Two hundred jobs on four workers each report a two-line error at once. The test checks that
// every message's continuation line directly follows its own first line. With a limit of 0 the run
// is expected to count and print all 200 errors without stopping.
TEST(ThreadPool, DiagnosticsFromWorkersDoNotInterleave) {
    const Isolated r = runIsolated([] {
        TqError::errorLimit(0);
        TqThreadPool pool{4};
        for (int i = 0; i < 200; ++i) {
            pool.enqueue([i] {
                std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
                // In the expected output the marker turns into an eight-space indent at the start
                // of the second line.
                os << "message " << i << "\n__WARNMORE__second line " << i;
                TqError::tqerrorEnd(os);
            });
        }
        pool.waitIdle();
        std::cout << TqError::errorCount();
    });
    EXPECT_EQ(r.out, "200");
    std::istringstream lines{r.err};
    int messages = 0;
    for (std::string line, next; std::getline(lines, line);) {
        if (!line.starts_with("%Error: message ")) continue;
        ++messages;
        // ASSERT rather than EXPECT, because without a following line there is nothing to compare.
        ASSERT_TRUE(std::getline(lines, next));
        EXPECT_EQ(next, "        second line " + line.substr(16)) << "a message was split";
    }
    EXPECT_EQ(messages, 200);
}

// The switch was already configured when this program started, and the isolated run starts with
// that state, so a second configure must abort.
TEST(ThreadPool, SwitchConfiguredTwiceAborts) {
    const Isolated r = runIsolated([] { TqMutexSwitch::configure(true); });
    EXPECT_EQ(r.signal, SIGABRT);
}

// Thirty-two jobs on four workers write to the shared message-enable table and the output
// statistics at the same time. Clearing a code from the default set must give a set where that
// code is disabled. Setting the code back must return exactly the default index, so equal sets get
// one index even when interned from several threads at once. The output directory does not exist
// beforehand and must be created by the file writes.
TEST(ThreadPool, SharedTablesUnderParallelJobs) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        tqGlobal.opt.makeDirectory = dir.file("obj");
        TqThreadPool pool{4};
        FileLineSingleton& s = FileLine::singleton();
        const uint16_t base = s.defaultMsgEnIndex();
        std::atomic<int> mismatches{0};
        for (int job = 0; job < 32; ++job) {
            pool.enqueue([&, job] {
                // Interning from several threads gives one index per distinct set.
                static constexpr TqErrorCode::en codes[]
                    = {TqErrorCode::CASEX, TqErrorCode::CASEWITHX, TqErrorCode::CMPCONST, TqErrorCode::COLONPLUS,
                       TqErrorCode::WIDTHTRUNC, TqErrorCode::WIDTHEXPAND, TqErrorCode::LATCH, TqErrorCode::MULTIDRIVEN};
                // job % 8 spreads 32 jobs over 8 codes, so four jobs intern each cleared set
                // concurrently.
                const TqErrorCode code = codes[job % 8];
                const uint16_t off = s.msgEnSetBit(base, MsgEnBitSet::Subset::Code, code, false);
                if (s.msgEn(off).enabled(code)) ++mismatches;
                if (s.msgEnSetBit(off, MsgEnBitSet::Subset::Code, code, true) != base) ++mismatches;
                // Output files register, make the output directory and add their sizes.
                TqOutCFile of{dir.file("obj/f" + std::to_string(job) + ".cpp")};
                of.puts("int x" + std::to_string(job) + ";\n");
            });
        }
        pool.waitIdle();
        double bytes = 0;
        for (const TqStatistic& st : TqStats::statList()) {
            if (st.name() == "Output, C++ bytes written") bytes += st.value();
        }
        // Bools print as 1 or 0. Nine or more sets means the default set plus the eight
        // one-code-cleared sets.
        std::cout << mismatches.load() << " " << (s.msgEnCount() >= 9) << " " << (bytes > 0);
    });
    // Standard error is shown on failure to explain a mismatch.
    EXPECT_EQ(r.out, "0 1 1") << r.err;
}

// The main thread takes the error lock with a fatal message still open. Both jobs then block
// inside tqerrorPrep, waiting for that lock. Ending the fatal message must end the run with code 1
// instead of deadlocking on the waiting jobs. The fatal text must be the first line on standard
// error, so no job's message is printed before it.
TEST(ThreadPool, FatalOnTheMainThreadWhileJobsWaitForTheLock) {
    const Isolated r = runIsolated([] {
        tqGlobal.opt.tarvoxateJobs = 2;
        tqGlobal.setThreadPool(std::make_unique<TqThreadPool>(2));
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);  // holds the lock
        std::atomic<int> started{0};
        for (int i = 0; i < 2; ++i) {
            tqGlobal.threadPool()->enqueue([&] {
                ++started;
                std::ostringstream& inner = TqError::tqerrorPrep(TqErrorCode::CASEX);
                inner << "from a job";
                TqError::tqerrorEnd(inner);
            });
        }
        while (started < 2) std::this_thread::yield();
        os << "stop while jobs wait";
        TqError::tqerrorEnd(os);
    });
    EXPECT_EQ(r.exitCode, 1) << "the run must end, not hang";
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "%Error: stop while jobs wait");
}
