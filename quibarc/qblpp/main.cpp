/*
 * Preprocessor program entry; all the work happens in qpp_main.
 */
#include "qpp.h"

int main(int argc, char** argv) { return qpp_main(argc, argv); }
