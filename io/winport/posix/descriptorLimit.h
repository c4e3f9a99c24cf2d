// The process's room for open descriptors. winport holds one descriptor per open handle, and a
// host may hold many more handles than the usual soft limit of 1,024 (Windows takes tens of
// thousands), so the first open takes all the room the hard limit allows.
#ifndef WINPORT_POSIX_DESCRIPTORLIMIT_H
#define WINPORT_POSIX_DESCRIPTORLIMIT_H

namespace winport {

// The first call raises the soft RLIMIT_NOFILE to the hard one; later calls do nothing, so a
// limit that the host lowers afterwards stays as it set it. The hard limit is never changed.
void raiseDescriptorLimit();

}  // namespace winport

#endif  // WINPORT_POSIX_DESCRIPTORLIMIT_H
