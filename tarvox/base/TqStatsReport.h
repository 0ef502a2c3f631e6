#pragma once
// The statistics report file and the pieces it is written from.

#include <ostream>

class TqStatsReport final {
public:
    static void combineSummed();
    static void writeGlobalSections(std::ostream& os);
    static void writeStageTable(std::ostream& os);
};

// Writes the statistics report file of the run.
void statsReport();
