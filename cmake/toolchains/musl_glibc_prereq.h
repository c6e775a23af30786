/* Debian's libstdc++ headers are configured for glibc and test its version
   with __GLIBC_PREREQ in <bits/os_defines.h>; musl has no such macro. Saying
   "no glibc feature" keeps the C wrapper headers (<cstring>, <cstdint>, ...)
   to what musl itself declares. */
#define __GLIBC_PREREQ(major, minor) 0
