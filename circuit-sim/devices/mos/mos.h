#pragma once
// The MOSFET device kinds of levels 1, 2, 3, 6 and 9 ("Mos1", "Mos2", "Mos3", "Mos6",
// "Mos9").
struct SPICEdev;
SPICEdev* get_mos1_info();
SPICEdev* get_mos2_info();
SPICEdev* get_mos3_info();
SPICEdev* get_mos6_info();
SPICEdev* get_mos9_info();
// Hands the five records to the engine's registry; 0 on success.
int MOSregister();
