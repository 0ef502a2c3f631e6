#pragma once
// The compiler's mutex (which locks only while threads are switched on), its scoped guard,
// and the worker pool that runs per-module jobs of a few passes.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Process-wide switch: until it is configured on, TqMutex operations do nothing.
class TqMutexSwitch final {
public:
    static bool enabled() { return s_enabled.load(std::memory_order_relaxed); }
    // Configures the switch once per process; a second call aborts.
    static void configure(bool enable);

private:
    static std::atomic<bool> s_enabled;
    static std::atomic<bool> s_configured;
};

template <class SystemMutex>
class TqMutexOf final {
public:
    TqMutexOf() = default;
    TqMutexOf(const TqMutexOf&) = delete;
    TqMutexOf& operator=(const TqMutexOf&) = delete;

    void lock() {
        if (!TqMutexSwitch::enabled()) return;
        if (m.try_lock()) return;
        // Short critical sections are the rule: spin a while before sleeping.
        for (int i = 0; i < 50000; ++i) {
            if (!TqMutexSwitch::enabled()) return;
            if (m.try_lock()) return;
            spinHint();
        }
        m.lock();  // throws std::system_error on failure
    }
    void unlock() {
        if (TqMutexSwitch::enabled()) m.unlock();
    }

private:
    static void spinHint() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
    SystemMutex m;
};

using TqMutex = TqMutexOf<std::mutex>;
using TqRecursiveMutex = TqMutexOf<std::recursive_mutex>;

// Locks when made, unlocks when destroyed; may be unlocked and relocked in between.
template <class M>
class TqScopedLock final {
public:
    explicit TqScopedLock(M& mutex) : m{mutex} { lock(); }
    ~TqScopedLock() {
        if (locked) m.unlock();
    }
    TqScopedLock(const TqScopedLock&) = delete;
    TqScopedLock& operator=(const TqScopedLock&) = delete;
    void lock() {
        m.lock();
        locked = true;
    }
    void unlock() {
        locked = false;
        m.unlock();
    }

private:
    M& m;
    bool locked = false;
};

class TqThreadPool final {
public:
    using Job = std::function<void()>;

    explicit TqThreadPool(int threads);
    ~TqThreadPool();
    TqThreadPool(const TqThreadPool&) = delete;
    TqThreadPool& operator=(const TqThreadPool&) = delete;

    // Queues a job; without workers it runs here and now.
    void enqueue(Job job);
    // Returns once every job handed out so far has finished.
    void waitIdle();
    size_t workerCount() const { return workers.size(); }
    bool busy() const { return pending != 0; }

    static void selfTest();

private:
    static void startWorker(TqThreadPool* selfp) { selfp->workerLoop(); }
    void workerLoop();

    std::vector<std::thread> workers;
    std::deque<Job> jobs;
    std::condition_variable_any jobReady;
    std::atomic<bool> shutdown{false};
    std::atomic<int64_t> pending{0};
    TqMutex jobsMutex;
};

// How a pass uses the pool: hand out jobs through the scope; when the scope ends every job
// has finished.
class TqThreadScope final {
public:
    TqThreadScope();
    ~TqThreadScope();
    TqThreadScope(const TqThreadScope&) = delete;
    TqThreadScope& operator=(const TqThreadScope&) = delete;
    void enqueue(TqThreadPool::Job job) { poolp->enqueue(std::move(job)); }
    void waitIdle() { poolp->waitIdle(); }

private:
    TqThreadPool* poolp;
};
