#pragma once
// The vertical power MOSFET with body diode and self-heating ("VDMOS").
struct SPICEdev;
SPICEdev* get_vdmos_info();
int VDMOSregister();
