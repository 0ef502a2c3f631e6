library work;
use work.types93.all;

entity leaf is
  port (i : in bit; o : out bit);
end entity;

architecture rtl of leaf is
begin
  o <= not i;
end architecture;

entity top is
  generic (n : integer := 2);
  port (x : in bit_vector(0 to 3); y : out bit_vector(0 to 3));
end entity top;

architecture struct of top is
  component leaf is
    port (i : in bit; o : out bit);
  end component;
  for all : leaf use entity work.leaf(rtl);
  signal guard_sig, s1, s2 : bit;
  signal bus_s : bit bus;
  disconnect bus_s : bit after 2 ns;
begin
  u0 : leaf port map (i => x(0), o => y(0));
  u1 : component leaf port map (x(1), y(1));
  u2 : entity work.leaf(rtl) port map (i => x(2), o => open);
  gen : for k in 2 to 3 generate
    signal t : bit;
  begin
    uk : leaf port map (x(k), t);
    y(k) <= t;
  end generate gen;
  cond : if n > 1 generate
    s1 <= '1';
  end generate;
  b1 : block (s1 = '1') is
    port (p : in bit);
    port map (p => s2);
  begin
    bus_s <= guarded p after 1 ns;
  end block b1;
  with x(0) select
    s2 <= '1' when '0',
          '0' when others;
  postponed assert s1 /= s2 report "mismatch";
  delay : s1 <= transport x(3) after 5 ns, '0' after 10 ns;
  s2 <= reject 1 ns inertial x(2) after 3 ns;
end architecture struct;

configuration top_cfg of top is
  for struct
    for u0 : leaf
      use entity work.leaf(rtl);
    end for;
    for gen
      for uk : leaf
        use entity work.leaf(rtl) port map (i => i, o => o);
      end for;
    end for;
  end for;
end configuration top_cfg;
