#pragma once
// The lossless transmission line ("Tranline").
struct SPICEdev;
SPICEdev* get_tra_info();
int TRAregister();
