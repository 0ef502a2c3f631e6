-- VHDL-2008 subtype indications: record constraints, partly open arrays, element and
-- record resolutions.
package constraints is
  type word_array is array (natural range <>) of bit_vector;
  type bus_rec is record
    data : bit_vector;
    tags : word_array;
    valid : bit;
  end record bus_rec;
  function pick (v : bit_vector) return bit;
  function pick_vec (v : word_array) return bit_vector;
  subtype byte_bus is bus_rec(data(7 downto 0), tags(0 to 3)(1 downto 0));
  subtype open_tags is bus_rec(tags(open)(3 downto 0));
  subtype words is word_array(open)(15 downto 0);
  subtype grid is word_array(0 to 1)(0 to 2);
  subtype resolved_bits is (pick) bit_vector;
  subtype resolved_rec is (data (pick), valid pick) bus_rec;
  signal b : byte_bus;
  signal w : words(0 to 7);
  signal r : resolved_rec(data(1 to 4), tags(0 to 0)(0 to 0));
end package constraints;
