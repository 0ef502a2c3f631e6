#pragma once
// The junction field-effect transistor ("JFET").
struct SPICEdev;
SPICEdev* get_jfet_info();
int JFETregister();
