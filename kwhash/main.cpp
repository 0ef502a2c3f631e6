// kwhash: turns a keyword list into a C or C++ perfect-hash lookup function.

#include "driver.h"

int main(int argc, char** argv) { return kwhash::kwhash_main(argc, argv); }
