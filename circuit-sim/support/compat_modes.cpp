/*
 * Defines the one shared set of dialect flags, every flag starting false.
 */
#include "compat_modes.h"

compat_modes newcompat;
