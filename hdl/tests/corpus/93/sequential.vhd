entity seq is
end entity seq;

architecture tb of seq is
  signal clk : bit := '0';
  signal data : integer := 0;
begin
  clock : process
  begin
    clk <= not clk;
    wait for 5 ns;
  end process clock;

  stim : process is
    variable i, j : integer := 0;
    type ptr is access integer;
    variable p : ptr;
  begin
    p := new integer'(42);
    p.all := p.all + 1;
    outer : for k in 0 to 9 loop
      next outer when k = 3;
      inner : while j < 10 loop
        j := j + 1;
        exit inner when j = 5;
      end loop inner;
      case k is
        when 0 | 1 =>
          data <= k;
        when 2 to 5 =>
          null;
        when others =>
          data <= -k;
      end case;
    end loop outer;
    loop
      exit;
    end loop;
    wait on clk until clk = '1' for 100 ns;
    report "done" severity note;
    assert data >= 0 report "negative" & integer'image(data) severity error;
    i := abs (j - 20) ** 2 mod 7 rem 3;
    deallocate(p);
    wait;
  end process stim;
end architecture tb;
