#pragma once
// The linear controlled sources: "VCCS", "VCVS", "CCCS", "CCVS".
struct SPICEdev;
SPICEdev* get_vccs_info();
SPICEdev* get_vcvs_info();
SPICEdev* get_cccs_info();
SPICEdev* get_ccvs_info();
int CSRCregister();
