#pragma once
// The front end's callback record as the engine uses it: the record handed over at
// start-up, or a quiet stand-in (names formatted and kept for the program's life, the
// clock, messages on stderr, no pause, no output) when the engine runs on its own.

#include "ifsim.h"

IFfrontEnd* ENGfrontEnd();
double ENGseconds();
