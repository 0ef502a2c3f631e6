`define D 1
d=`D
