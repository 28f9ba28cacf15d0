// Loaded into the built program with LD_PRELOAD: the C library's open64 and open, refusing unnamed
// temporary files (O_TMPFILE) as FUSE mounts (sshfs) and NTFS disks refuse them. A save there
// writes into a temporary file that has a name from the start, which a save cut short must remove
// itself: the case in which a signal would leave something behind.

// The calls below replace the C library's own; the fortified inline forms would stand in the way.
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int Open(const char* AFile, int AFlags, va_list AArguments)
{
    mode_t Mode = 0;
    if ((AFlags & O_CREAT) != 0 || (AFlags & O_TMPFILE) == O_TMPFILE)
        Mode = static_cast<mode_t>(va_arg(AArguments, int));
    if ((AFlags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, AFile, AFlags, Mode));
}

} // namespace

extern "C" int open64(const char* AFile, int AFlags, ...)
{
    va_list Arguments;
    va_start(Arguments, AFlags);
    const int Result = Open(AFile, AFlags, Arguments);
    va_end(Arguments);
    return Result;
}

extern "C" int open(const char* AFile, int AFlags, ...)
{
    va_list Arguments;
    va_start(Arguments, AFlags);
    const int Result = Open(AFile, AFlags, Arguments);
    va_end(Arguments);
    return Result;
}
