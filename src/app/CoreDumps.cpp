#include "app/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace morvane {

bool keepOutOfCoreFiles()
{
    const rlimit none = {0, 0};
    // The limit alone is not honoured by a core handler behind a pipe; a
    // process that is not dumpable gets no core file at all.
    const bool limited = setrlimit(RLIMIT_CORE, &none) == 0;
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && limited;
}

} // namespace morvane
