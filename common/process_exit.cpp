// The last step of every end of a kmerbank or fragsim run, in a file of its
// own: a harness that drives the programs' readers input after input links
// its own definition in its place and so outlives an end.
#include <unistd.h>

#include "common/run_end.h"

namespace common {

void leave_process(int status) { _exit(status); }

}  // namespace common
