/* Checks a generated lookup function against a list of words.  Each line of the list file
   is "WORD<TAB>EXPECT<TAB>ID": EXPECT is 1 when the lookup must find WORD (or, with
   KW_FOLD, a keyword equal to it up to ASCII case) and 0 when it must not; ID is the
   keyword's number in struct mode.  Prints one line per mismatch and exits 1 on any.  */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <stddef.h>
#include <strings.h>

#include KW_GENERATED

#ifdef __cplusplus
#define KW_LOOKUP(s, n) Perfect_Hash::in_word_set (s, n)
#else
#define KW_LOOKUP(s, n) in_word_set (s, n)
#endif

#ifdef KW_STRUCT_PIC
#define KW_STRUCT 1
#define KW_NAME(r) (stringpool + (r)->name)
#elif defined KW_STRUCT
#define KW_NAME(r) ((r)->name)
#else
#define KW_NAME(r) (r)
#endif

int main (int argc, char **argv)
{
  char line[1024];
  int failures = 0, checked = 0;
  FILE *f = fopen (argv[1], "r");
  if (!f)
    return 2;
  while (fgets (line, sizeof line, f))
    {
      char *tab1 = strchr (line, '\t');
      char *tab2 = tab1 ? strchr (tab1 + 1, '\t') : NULL;
      if (!tab1 || !tab2)
        continue;
      *tab1 = '\0';
      int expect = atoi (tab1 + 1);
      int id = atoi (tab2 + 1);
      size_t len = strlen (line);
      const char *found_name = NULL;
#ifdef KW_STRUCT
      const struct kw *r = KW_LOOKUP (line, len);
#else
      const char *r = KW_LOOKUP (line, len);
#endif
      if (r)
        found_name = KW_NAME (r);
      int ok;
      if (expect)
        {
#ifdef KW_FOLD
          ok = found_name && strcasecmp (found_name, line) == 0;
#else
          ok = found_name && strcmp (found_name, line) == 0;
#endif
#ifdef KW_STRUCT
          ok = ok && r->id == id;
#else
          (void) id;
#endif
        }
      else
        ok = found_name == NULL;
      if (!ok)
        {
          printf ("%s: expected %s, got %s\n", line, expect ? "found" : "not found",
                  found_name ? found_name : "(null)");
          failures++;
        }
      checked++;
    }
  fclose (f);
  printf ("checked %d words, %d failures\n", checked, failures);
  return failures ? 1 : 0;
}
