#pragma once
// The uniform distributed RC line ("URC").
struct SPICEdev;
SPICEdev* get_urc_info();
int URCregister();
