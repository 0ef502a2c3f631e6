#pragma once
// Everything of the simulator's numerics and utility library in one include. Each module
// also has its own header; include the one you use where that is enough.

#include "alloc.h"
#include "cx.h"
#include "densemat.h"
#include "disto_derivs.h"
#include "dynstr.h"
#include "envpaths.h"
#include "fft.h"
#include "frontend_services.h"
#include "hash.h"
#include "interp.h"
#include "rng.h"
#include "settings.h"
#include "spectral.h"
#include "strutil.h"
#include "tokens.h"
#include "vecfuncs.h"
#include "vecreduce.h"
#include "wordlist.h"
