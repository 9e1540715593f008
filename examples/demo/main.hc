/* main.hc: reads the parser tables and prints the report. */
#include "report.h"

int main(void) {
  int rows = load_tables("tables.dat");
  if (rows < 0) {
    printf("cannot read the tables\n");
    return 1;
  }
  print_report(rows);
  return 0;
}
