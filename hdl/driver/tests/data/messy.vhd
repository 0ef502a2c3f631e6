entity e is
port (a : in bit;   -- input
         b : out bit);
end e;
architecture a of e is
        signal s : bit;
begin
     -- copy
  process (a)
      begin
  s <= a;
          end process;
b <= s;
end a;
-- trailing
