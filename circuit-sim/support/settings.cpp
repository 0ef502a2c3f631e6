/*
 * Defines both settings with their defaults: precision unset (-1), degrees off.
 */
#include "settings.h"

int cp_numdgt = -1;
bool angle_unit_degrees = false;
