-- VHDL-87: files with a mode, no "entity" after "end", ports as signals.
entity alu87 is
  generic (width : integer := 4);
  port (a, b : in bit_vector(width - 1 downto 0);
        op : in bit;
        y : out bit_vector(width - 1 downto 0));
end alu87;

architecture behav of alu87 is
  type table_t is array (bit) of integer;
  constant weights : table_t := (0, 1);
begin
  compute : process (a, b, op)
    variable acc : bit_vector(width - 1 downto 0);
    file log_file : text is out "alu.log";
  begin
    if op = '0' then
      acc := a and b;
    else
      acc := a or b;
    end if;
    y <= acc;
  end process compute;
end behav;
