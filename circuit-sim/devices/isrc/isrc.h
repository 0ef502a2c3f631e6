#pragma once
// The independent current source ("Isource").
struct SPICEdev;
SPICEdev* get_isrc_info();
int ISRCregister();
