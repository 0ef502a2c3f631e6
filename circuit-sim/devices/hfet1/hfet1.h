#pragma once
// The heterostructure FET with a charge-control channel ("HFET1").
struct SPICEdev;
SPICEdev* get_hfet1_info();
int HFET1register();
