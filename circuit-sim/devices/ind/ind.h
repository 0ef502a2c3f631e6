#pragma once
// The inductor ("Inductor") and the mutual inductor ("mutual") device kinds.
struct SPICEdev;
SPICEdev* get_ind_info();
SPICEdev* get_mut_info();
int INDregister();
