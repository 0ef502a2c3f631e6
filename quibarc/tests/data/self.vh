`include "self.vh"
