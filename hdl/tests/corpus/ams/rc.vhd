-- VHDL-AMS fragments: terminals, quantities and simultaneous statements.
entity rc is
  port (terminal p, n : electrical);
end entity rc;

architecture beh of rc is
  quantity v across i through p to n;
begin
  v == i * 1.0e3;
  null;
end architecture beh;
