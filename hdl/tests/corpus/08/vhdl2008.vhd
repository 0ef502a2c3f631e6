context my_ctx is
  library ieee;
  use ieee.std_logic_1164.all;
end context my_ctx;

library ieee;
context ieee.ieee_std_context;

package gen_pkg is
  generic (type elem_t; constant size : positive; function eq (a, b : elem_t) return boolean is <>);
  type arr_t is array (0 to size - 1) of elem_t;
end package gen_pkg;

package int_pkg is new work.gen_pkg generic map (elem_t => integer, size => 8);

package prot_pkg is
  type counter_t is protected
    procedure incr;
    impure function get return natural;
  end protected counter_t;
end package prot_pkg;

package body prot_pkg is
  type counter_t is protected body
    variable n : natural := 0;
    procedure incr is
    begin
      n := n + 1;
    end procedure;
    impure function get return natural is
    begin
      return n;
    end function;
  end protected body counter_t;
end package body prot_pkg;

library ieee;
use ieee.std_logic_1164.all;

entity m08 is
  generic (mode : natural := 0);
  port (clk : in std_logic; d : in std_logic_vector(7 downto 0); q : out std_logic_vector(7 downto 0));
end entity m08;

architecture rtl of m08 is
  signal r : std_logic_vector(7 downto 0);
  signal v : std_logic_vector(15 downto 0) := 16x"00FF";
begin
  process (all)
    variable t : std_logic;
  begin
    t := '1' when d(0) = '1' else '0';
    r <= d when t = '1' else (others => '0');
    case? d(1 downto 0) is
      when "1-" =>
        null;
      when others =>
        null;
    end case?;
    with d(2) select t := '1' when '1', '0' when others;
  end process;

  q <= r;

  gen : if a1 : mode = 0 generate
    q(0) <= and d;
  elsif a2 : mode = 1 generate
    q(0) <= or d;
  else generate
    q(0) <= xor d;
  end generate gen;

  csg : case mode generate
    when c0 : 0 =>
      r(1) <= d(1) ?= '1';
    when others =>
      r(1) <= '0';
  end generate csg;

  ext : block
    alias s is <<signal .m08.r : std_logic_vector(7 downto 0)>>;
  begin
  end block ext;

  assert ?? clk report "clk low" severity note;
end architecture rtl;
