// The mutex switch, the worker pool and its scope.

#include "TqThreadPool.h"

#include <cstdlib>
#include <sched.h>

#include "TqError.h"
#include "TqGlobal.h"

// Both flags start false, so every TqMutex lock and unlock is a no-op until configure(true) runs.
std::atomic<bool> TqMutexSwitch::s_enabled{false};
std::atomic<bool> TqMutexSwitch::s_configured{false};

void TqMutexSwitch::configure(bool enable) {
    // exchange returns the previous value, so only the first call sees false; any later call
    // aborts the process.
    if (s_configured.exchange(true)) std::abort();
    s_enabled = enable;
}

// With 0 or 1 threads no worker is started, and enqueue then runs each job inline on the caller.
// For example, TqThreadPool(1) reports workerCount() == 0.
TqThreadPool::TqThreadPool(int threads) {
    if (threads > 1) {
        workers.reserve(static_cast<size_t>(threads));
        // Each thread runs workerLoop on this pool through startWorker, so the pool must outlive
        // its workers; the destructor joins them through waitIdle.
        for (int i = 0; i < threads; ++i) workers.emplace_back(&TqThreadPool::startWorker, this);
    }
}

TqThreadPool::~TqThreadPool() {
    {
        TqScopedLock lock{jobsMutex};
        // The flag is set while jobsMutex is held, so it is ordered with a worker's check of the
        // wait condition.
        shutdown.exchange(true);
    }
    jobReady.notify_all();
    // Since shutdown is now set, waitIdle skips its wait and only joins the workers. A job already
    // running finishes before its worker returns.
    waitIdle();
    jobs.clear();  // queued jobs are dropped unrun
}

void TqThreadPool::workerLoop() {
    while (true) {
        Job job;
        {
            TqScopedLock lock{jobsMutex};
            while (jobs.empty() && !shutdown) jobReady.wait(lock);
            // Shutdown takes priority over queued work: the worker leaves even while jobs remain.
            if (shutdown) return;
            if (jobs.empty()) TQ_FATAL_SRC("TqThreadPool", "Job should be available");
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // The job runs outside the lock, so other workers can take jobs meanwhile.
        job();
        // pending drops only after the job returns, so waitIdle waits for finished jobs, not
        // merely dequeued ones.
        --pending;
    }
}

void TqThreadPool::enqueue(Job job) {
    if (workers.empty()) {
        job();
        return;
    }
    {
        TqScopedLock lock{jobsMutex};
        jobs.push_back(std::move(job));
    }
    ++pending;
    jobReady.notify_one();
}

void TqThreadPool::waitIdle() {
    while (pending != 0 && !shutdown) sched_yield();
    if (shutdown) {
        for (std::thread& worker : workers) {
            if (worker.joinable()) worker.join();
        }
    }
}

TqThreadScope::TqThreadScope() : poolp{tqGlobal.threadPool()} {
    if (!poolp) TQ_FATAL_SRC("TqThreadPool", "ThreadPool must be initialized before ThreadScope.");
    // Waiting here keeps jobs handed out before the scope from running on into it.
    poolp->waitIdle();
}

// pending counts jobs from every user of the pool, so this waits for all of them, not just this
// scope's.
TqThreadScope::~TqThreadScope() { poolp->waitIdle(); }

void TqThreadPool::selfTest() {
    TqMutex m;
    int commonValue = 0;
    const auto sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    const auto first = [&](int ms) {
        TqScopedLock lock{m};
        // Unlocking and relocking exercises TqScopedLock's relock path.
        lock.unlock();
        lock.lock();
        sleepMs(ms);
        commonValue = 1000;
    };
    const auto second = [&](int ms) {
        sleepMs(ms);
        TqScopedLock lock{m};
        commonValue = 10;
        sleepMs(ms + 10);
        // While second holds m, no other job may change commonValue, even across its sleep.
        if (commonValue != 10) TQ_FATAL_SRC("TqThreadPool", "unexpected commonValue = " << commonValue);
    };
    const auto third = [&](int ms) {
        {
            TqScopedLock lock{m};
            sleepMs(ms);
        }
        second(ms);
        TqScopedLock lock{m};
        commonValue = 100;
    };
    {
        TqThreadScope scope;
        scope.enqueue([&] { second(100); });
        scope.enqueue([&] { first(100); });
        scope.enqueue([&] { second(100); });
        scope.enqueue([&] { first(100); });
        scope.enqueue([&] { first(200); });
        scope.enqueue([&] { second(200); });
        scope.enqueue([&] { second(300); });
        scope.waitIdle();
        // The last writer under the lock decides the value: first leaves 1000, second leaves 10.
        if (commonValue != 1000 && commonValue != 10) {
            TQ_FATAL_SRC("TqThreadPool", "unexpected common value = " << commonValue);
        }
        scope.enqueue([&] { third(100); });
        scope.enqueue([&] { third(100); });
        scope.waitIdle();
        // Each third ends by writing 100 after its own call to second, so 100 is the only valid
        // result.
        if (commonValue != 100) TQ_FATAL_SRC("TqThreadPool", "unexpected common value = " << commonValue);
        {
            // Nested scopes share the one pool; each start waits until earlier jobs have drained.
            TqThreadScope scope2;
            scope2.enqueue([&] { second(100); });
            scope2.waitIdle();
            if (commonValue != 10) {
                TQ_FATAL_SRC("TqThreadPool", "unexpected common value = " << commonValue);
            }
            {
                TqThreadScope scope3;
                int result = 0;
                scope3.enqueue([&] { result = 1234; });
                scope3.waitIdle();
                if (result != 1234) TQ_FATAL_SRC("TqThreadPool", "unexpected job result = " << result);
            }
        }
    }
}
