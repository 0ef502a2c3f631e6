/*
 * Program entry point; hands the command line to qbc_main and returns its status.
 */
#include "qbc.h"

int main(int argc, char** argv) { return qbc_main(argc, argv); }
