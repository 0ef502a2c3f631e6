#pragma once
// The arbitrary behavioural source ("ASRC", the B element).
struct SPICEdev;
SPICEdev* get_asrc_info();
int ASRCregister();
