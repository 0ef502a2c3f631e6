`include "w.vh"
module top; wire [`W-1:0] x = `X; endmodule
