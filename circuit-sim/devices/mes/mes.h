#pragma once
// The GaAs MESFET of the Statz model ("MES").
struct SPICEdev;
SPICEdev* get_mes_info();
int MESregister();
