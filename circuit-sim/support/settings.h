#pragma once
// Process-wide settings that the command interpreter mirrors from its shell variables and
// that the numerics read: the print precision "numdgt" (-1 until set) and whether angles
// are in degrees (variable "units" beginning with d or D).

extern int cp_numdgt;
extern bool angle_unit_degrees;
