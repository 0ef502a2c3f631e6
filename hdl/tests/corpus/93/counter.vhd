-- A counter with a package.
library ieee;
use ieee.std_logic_1164.all, ieee.numeric_std.all;

package counter_pkg is
  constant WIDTH : natural := 8;
  type state_t is (idle, run, done);
  type mem_t is array (0 to 15) of std_logic_vector(WIDTH - 1 downto 0);
  type rec_t is record
    a, b : integer;
    c : std_logic;
  end record;
  subtype byte is std_logic_vector(7 downto 0);
  function inc (x : integer) return integer;
end package counter_pkg;

package body counter_pkg is
  function inc (x : integer) return integer is
    variable v : integer := 0;
  begin
    v := x + 1;
    return v;
  end function inc;
end package body;

entity counter is
  generic (N : positive := 4);
  port (clk, rst : in std_logic;
        q : out unsigned(N - 1 downto 0));
end entity counter;

architecture rtl of counter is
  signal cnt : unsigned(N - 1 downto 0) := (others => '0');
begin
  process (clk, rst) is
  begin
    if rst = '1' then
      cnt <= (others => '0');
    elsif rising_edge(clk) then
      cnt <= cnt + 1 after 1 ns;
    end if;
  end process;
  q <= cnt when rst = '0' else (others => '0');
  g : for i in 0 to N - 1 generate
    assert cnt(i) = '0' or cnt(i) = '1' report "bad" severity warning;
  end generate g;
end architecture rtl;

configuration cfg of counter is
  for rtl
  end for;
end configuration cfg;
