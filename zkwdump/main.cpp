/*
 * Entry point: passes the arguments to zkwdump_main and exits with its status.
 */
#include "zkwdump.h"

int main(int argc, char** argv) { return zkwdump_main(argc, argv); }
