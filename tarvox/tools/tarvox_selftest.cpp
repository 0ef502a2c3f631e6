// Runs the built-in self-tests of the numbers and the graph library; a failure ends with
// the failing check's internal error.

#include <iostream>

#include "TqGraph.h"
#include "TqNumber.h"

int main() {
    TqNumber::selfTest();
    TqGraph::selfTest();
    std::cout << "self tests passed\n";
    return 0;
}
