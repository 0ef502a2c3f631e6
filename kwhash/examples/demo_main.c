/* Looks words up in the Verilog keyword table that kwhash generated from
   verilog-keywords.txt (compile with -I pointing at the folder of verilog_keywords.c).  */
#include <stdio.h>
#include <string.h>

#include "verilog_keywords.c"

int main (int argc, char **argv)
{
  static const char *const class_names[] = {"structure", "statement", "declaration", "gate", "other"};
  static const char *const sample[] = {"module", "always", "posedge", "wire", "nand",
                                       "endmodule", "modules", "clk", "always_ff", "Module"};
  const char *const *words = argc > 1 ? (const char *const *) argv + 1 : sample;
  int count = argc > 1 ? argc - 1 : (int) (sizeof sample / sizeof sample[0]);

  for (int i = 0; i < count; i++)
    {
      const struct verilog_keyword *k = verilog_keyword (words[i], strlen (words[i]));
      if (k)
        printf ("%-12s keyword (%s)\n", words[i], class_names[k->word_class]);
      else
        printf ("%-12s not a keyword\n", words[i]);
    }
  return 0;
}
