/* format.hc: the title line, centred in 80 columns. */
#include "report.h"

void print_title(const char *title) {
  int pad = (80 - (int)strlen(title)) / 2;
  for (int i = 0; i < pad; i++) putchar(' ');
  puts(title);
}
