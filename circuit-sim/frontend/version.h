#pragma once
// Identity of the program for banners and messages.

#include "corvane_version.h"

#define CORVANE_NAME "corvane"
#define CORVANE_VERSION CORVANE_VERSION_TEXT
#define CORVANE_DESCRIPTION "Circuit level simulation program"
#define CORVANE_CREDITS "Part of the Korvex mixed-signal tool chain."
#define CORVANE_MANUAL_NOTE "The user manual is installed in share/doc/corvane."
#define CORVANE_BUG_NOTE "Please report bugs with the 'bug' command's address."
#define CORVANE_BUILD_DATE ""  // reproducible builds carry no date
