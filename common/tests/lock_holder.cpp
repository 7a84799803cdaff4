// Takes a single-instance lock, says whether it got it, and keeps it until killed.
#include "suite/single_instance_lock.h"

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    suite::SingleInstanceLock lock(argv[1], argv[2]);
    const bool ok = lock.tryAcquire();
    std::printf("%s\n", ok ? "held" : "refused");
    std::fflush(stdout);
    if (!ok)
        return 1;
    for (;;)
        ::pause();
}
