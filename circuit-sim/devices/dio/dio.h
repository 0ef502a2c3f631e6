#pragma once
// The junction diode ("Diode").
struct SPICEdev;
SPICEdev* get_dio_info();
int DIOregister();
