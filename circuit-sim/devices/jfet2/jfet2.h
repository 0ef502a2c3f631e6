#pragma once
// The short-channel junction FET of the Parker-Skellern model ("JFET2").
struct SPICEdev;
SPICEdev* get_jfet2_info();
int JFET2register();
