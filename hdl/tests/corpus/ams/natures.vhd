-- VHDL-AMS: natures, source quantities, step limits and simultaneous statements.
package natures is
  nature electrical is real across real through ground reference;
  nature elec_vector is array (natural range <>) of electrical;
  nature elec_pair is array (0 to 1) of electrical;
  nature pin is record
    p, n : electrical;
  end record pin;
  subnature sub_elec is electrical;
end package natures;

use work.natures.all;

entity diode is
  generic (isat : real := 1.0e-14);
  port (terminal anode, cathode : electrical; quantity vin : in real);
end entity diode;

architecture ideal of diode is
  terminal mid : electrical;
  quantity vd across id, ic through anode to cathode;
  quantity vm tolerance "volt" := 0.0 across mid;
  quantity free_q : real := 1.0;
  quantity src : real spectrum 1.0, 0.0;
  quantity hiss : real noise 4.0e-21;
  limit vd : real with 1.0e-9;
begin
  id == isat * (exp(vd / 0.0258) - 1.0);
  ic == vd'dot * 1.0e-12 tolerance "current";
  sel : if vin > 0.0 use
    free_q == vin;
  elsif vin < -1.0 use
    free_q == -vin;
  else
    free_q == 0.0;
  end use;
  cs : case vin > 0.0 use
    when true =>
      vm == 1.0;
    when others =>
      null;
  end case cs;
  proc : procedural is
    variable x : real;
  begin
    x := vin * 2.0;
  end procedural proc;
  break vd => 0.0 on vin when vin > 1.0;
  process
  begin
    break for vd use id => 0.0 when vin > 2.0;
    wait;
  end process;
end architecture ideal;

package tolerances is
  subtype voltage is real tolerance "default_voltage";
  subtype small is real range -1.0 to 1.0 tolerance "small";
end package tolerances;
