/* Times a generated lookup function: reads a word list (one per line), then looks every
   word up ROUNDS times and prints the nanoseconds per lookup and the number found.  */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include KW_GENERATED

int main (int argc, char **argv)
{
  static char buffer[1 << 22];
  const char *words[65536];
  size_t lengths[65536];
  int count = 0, rounds = atoi (argv[2]);
  FILE *f = fopen (argv[1], "r");
  if (!f)
    return 2;
  size_t n = fread (buffer, 1, sizeof buffer - 1, f);
  fclose (f);
  buffer[n] = '\0';
  for (char *p = buffer; *p && count < 65536;)
    {
      char *nl = strchr (p, '\n');
      if (nl)
        *nl = '\0';
      words[count] = p;
      lengths[count] = strlen (p);
      count++;
      if (!nl)
        break;
      p = nl + 1;
    }
  struct timespec t0, t1;
  long found = 0;
  clock_gettime (CLOCK_MONOTONIC, &t0);
  for (int r = 0; r < rounds; r++)
    for (int i = 0; i < count; i++)
      found += in_word_set (words[i], lengths[i]) != 0;
  clock_gettime (CLOCK_MONOTONIC, &t1);
  double ns = (t1.tv_sec - t0.tv_sec) * 1e9 + (t1.tv_nsec - t0.tv_nsec);
  printf ("%.3f %ld\n", ns / ((double) rounds * count), found / rounds);
  return 0;
}
