// The global compilation state as the base layer holds it.

#include "TqGlobal.h"

#include "TqError.h"
#include "TqThreadPool.h"

TqGlobal tqGlobal;

TqGlobal::TqGlobal() : mainThread{std::this_thread::get_id()} {}

TqGlobal::~TqGlobal() = default;

void TqGlobal::setThreadPool(std::unique_ptr<TqThreadPool> newPool) {
    if (pool) TQ_FATAL_SRC("TqGlobal", "attempted to create multiple threadPool singletons");
    pool = std::move(newPool);
}

std::string TqGlobal::debugFilename(const std::string& nameComment, int newNumber) const {
    return opt.makeDirectory + "/" + opt.modelPrefix + "_" + threeDigitNumber(newNumber) + "_"
           + nameComment;
}

std::string TqGlobal::threeDigitNumber(int32_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

void TqGlobal::shutdown() {
    // Only the thread that owns the pool may join its workers.
    if (std::this_thread::get_id() != mainThread) return;
    pool.reset();
}
