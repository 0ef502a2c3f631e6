#pragma once
// The SARIF 2.1.0 log of every diagnostic of the run.

#include "TqError.h"

class TqDiagSarif final {
public:
    static void record(const TqErrorMessage& message);
    static void output(bool success);
};
