#pragma once
// The Gummel-Poon bipolar transistor ("BJT").
struct SPICEdev;
SPICEdev* get_bjt_info();
int BJTregister();
