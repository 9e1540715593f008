// The check for an orderly stop that a long service makes between steps.
#pragma once

namespace mirdax::runtime {

struct Runtime;

void check_stop(Runtime& rt);

}  // namespace mirdax::runtime
