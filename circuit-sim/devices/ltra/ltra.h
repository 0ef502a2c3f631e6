#pragma once
// The lossy transmission line ("LTRA").
struct SPICEdev;
SPICEdev* get_ltra_info();
int LTRAregister();
