#pragma once
// The single lossy transmission line ("TransLine", model keyword txl).
struct SPICEdev;
SPICEdev* get_txl_info();
int TXLregister();
