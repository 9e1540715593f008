/* report.hc: one line of output for each table row. */
#include "report.h"

void print_report(int rows) {
  print_title("Table report");
  for (int i = 0; i < rows; i++) {
    printf("%4d  %s\n", i + 1, row_name(i));
  }
  printf("%d rows\n", rows);
}
