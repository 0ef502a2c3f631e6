module top;
  assign	w = a + b;
  `include "inc.vh"
endmodule
