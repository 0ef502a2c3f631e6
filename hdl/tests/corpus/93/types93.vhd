package types93 is
  type color is (red, green, blue, 'x');
  type small_int is range 0 to 255;
  type voltage is range -1.0e3 to 1.0e3;
  type distance is range 0 to 1000000
    units
      um;
      mm = 1000 um;
      m = 1000 mm;
    end units distance;
  type int_array is array (natural range <>) of integer;
  type matrix is array (1 to 3, 1 to 3) of real;
  type node;
  type node_ptr is access node;
  type node is record
    value : integer;
    next_node : node_ptr;
  end record node;
  type int_file is file of integer;
  subtype word is bit_vector(31 downto 0);
  subtype index is integer range 0 to 7;
  constant zero : word := (others => '0');
  constant mask : bit_vector := x"F0" & o"17" & b"1010_0101";
  constant msg : string := "say ""hello""";
  constant t1 : time := 10 ns;
  constant r1 : real := 2#1.1#e1 + 16#FF.8# + 1.5e-3;
  alias lsb : bit is zero(0);
  attribute encoding : string;
  attribute encoding of color : type is "onehot";
  function "and" (l, r : color) return color;
  procedure swap (variable a, b : inout integer);
  impure function rnd return real;
  shared variable seed : integer := 1;
  group pair is (signal, signal);
  component comp is
    generic (g : integer := 1);
    port (i : in bit; o : out bit);
  end component comp;
end package types93;

package body types93 is
  function "and" (l, r : color) return color is
  begin
    if l = r then
      return l;
    end if;
    return red;
  end "and";

  procedure swap (variable a, b : inout integer) is
    variable t : integer;
  begin
    t := a;
    a := b;
    b := t;
  end procedure swap;

  impure function rnd return real is
  begin
    seed := (seed * 1103515245 + 12345) mod 2147483647;
    return real(seed) / 2147483647.0;
  end function;
end package body types93;
