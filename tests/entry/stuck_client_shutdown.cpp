// The Firebird client's shutdown as it was once met at the end of a process whose display had
// gone from under an open window: it took the embedded engine's machine-wide init lock (fb_init
// in the engine's lock folder) and never came back, so that the process never ended and every
// other program opening books through the embedded engine waited at its start.
//
// Preloaded (LD_PRELOAD) into a window's process by tst_lostdisplay, it takes the place of the
// client's fb_shutdown, which the client's own exit handler calls: a way out of the process that
// still runs the exit handlers then shows as a process that does not end.
#include <ibase.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

int fb_shutdown(unsigned int, const int)
{
    const char *folder = std::getenv("FIREBIRD_LOCK");
    const std::string initLock =
        std::string(folder && *folder ? folder : "/tmp/firebird") + "/fb_init";
    const int descriptor = ::open(initLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor >= 0)
        ::flock(descriptor, LOCK_EX);
    for (;;)
        ::pause();
}
