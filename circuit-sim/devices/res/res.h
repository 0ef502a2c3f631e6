#pragma once
// The resistor device kind ("Resistor").
struct SPICEdev;
SPICEdev* get_res_info();
// Hands the record to the engine's registry; 0 on success.
int RESregister();
