// The circuit simulator's console program.
#include "frontend_main.h"

int main(int argc, char** argv) { corvane_main(argc, argv); }
