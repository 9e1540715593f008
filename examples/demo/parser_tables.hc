/* parser_tables.hc: the table rows, read from a file. */
#include "report.h"

static char names[100][32];

int load_tables(const char *path) {
  FILE *in = fopen(path, "r");
  int rows = 0;
  if (in == NULL) return -1;
  while (rows < 100 && fgets(names[rows], 32, in) != NULL) rows++;
  fclose(in);
  printf("loaded %d rows\n", rows);
  return rows;
}

const char *row_name(int i) { return names[i]; }
