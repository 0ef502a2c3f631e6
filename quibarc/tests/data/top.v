`define W 8
`define M(a, b=2) a+b
`define S "x//y"
wire [`W-1:0] x = `M(1) + `M(1,3) + `M() + `M( ,5);
`ifdef A
a
`elsif W
w
`else
e
`endif
`include "defs.vh"
line `__LINE__ `__FILE__
`define J a \
 b
`J
`M(1,2,3)
`timescale 1ns/1ps
`undef W
`ifndef W
noW
`endif
``S
