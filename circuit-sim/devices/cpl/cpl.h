#pragma once
// Coupled multiconductor lines ("CplLines", model keyword cpl).
struct SPICEdev;
SPICEdev* get_cpl_info();
int CPLregister();
