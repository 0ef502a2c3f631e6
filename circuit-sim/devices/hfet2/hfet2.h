#pragma once
// The heterostructure FET with a plain gate diode ("HFET2").
struct SPICEdev;
SPICEdev* get_hfet2_info();
int HFET2register();
