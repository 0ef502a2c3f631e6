#pragma once
// The voltage-controlled ("Switch") and current-controlled ("CSwitch") ideal switches.
struct SPICEdev;
SPICEdev* get_sw_info();
SPICEdev* get_csw_info();
int SWregister();
