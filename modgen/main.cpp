/*
 * Passes the command line unchanged to modgen_main and returns its result as the process exit
 * status.
 */
#include "modgen.h"

int main(int argc, char** argv) { return modgen_main(argc, argv); }
