#include "corvane/corvane.h"
