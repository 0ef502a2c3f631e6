-- Subprograms: parameter classes and modes, overloading, signatures, attributes.
package util is
  type bit_matrix is array (natural range <>, natural range <>) of bit;
  function max (a, b : integer) return integer;
  function max (a, b : real) return real;
  procedure fill (signal s : out bit_vector; constant v : in bit := '0');
  procedure log (file f : std.textio.text; msg : in string);
  alias max_int is max [integer, integer return integer];
  attribute keep : boolean;
  function "+" (l : bit_vector; r : integer) return bit_vector;
end util;

package body util is
  function max (a, b : integer) return integer is
  begin
    if a > b then return a; else return b; end if;
  end max;

  function max (a, b : real) return real is
  begin
    if a > b then
      return a;
    end if;
    return b;
  end function max;

  procedure fill (signal s : out bit_vector; constant v : in bit := '0') is
  begin
    for i in s'range loop
      s(i) <= v;
    end loop;
  end procedure;

  procedure log (file f : std.textio.text; msg : in string) is
    variable l : std.textio.line;
  begin
    std.textio.write(l, msg);
    std.textio.writeline(f, l);
  end log;

  function "+" (l : bit_vector; r : integer) return bit_vector is
    variable res : bit_vector(l'length - 1 downto 0) := l;
    variable carry : integer := r;
  begin
    for i in res'reverse_range loop
      if carry mod 2 = 1 then
        res(i) := not res(i);
      end if;
      carry := carry / 2;
    end loop;
    return res;
  end "+";
end package body util;
