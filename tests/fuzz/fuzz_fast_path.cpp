// Fuzz target: a source scan that passes over lines in bulk must leave
// exactly what reading every line one by one leaves. The input is turned
// into a search text, source files (lines of every length up to and past
// the string store's limits, CR, LF, 0 and 26 anywhere, files cut anywhere),
// the machine's lending window, the room taken from the string store, the
// output's destination and a failing read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/bulk_reading_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mirdax::test::ByteSource in(data, size);
  mirdax::test::ScanCase c = mirdax::test::make_case(in, 200000);
  mirdax::test::ScanOutcome bulk = mirdax::test::run_scan(c, true);
  mirdax::test::ScanOutcome one_by_one = mirdax::test::run_scan(c, false);
  if (!(bulk == one_by_one)) {
    std::fprintf(stderr, "bulk reading differs: error '%s' vs '%s', %d vs %d reads\n",
                 bulk.error.c_str(), one_by_one.error.c_str(), bulk.reads, one_by_one.reads);
    std::abort();
  }
  return 0;
}
