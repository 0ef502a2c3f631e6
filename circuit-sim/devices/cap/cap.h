#pragma once
// The capacitor device kind ("Capacitor").
struct SPICEdev;
SPICEdev* get_cap_info();
int CAPregister();
