// Runs the self tests of the syntax tree core.

#include <iostream>

#include "AstBroken.h"
#include "AstNodes.h"

int main() {
    TqBroken::selfTest();
    std::cout << "self tests passed\n";
    return 0;
}
