# Shared by the musl toolchain files, which set tavrex_gnu_triplet (the GCC
# that compiles), tavrex_musl_triplet (where Debian's musl-dev for that
# architecture lives) and, for a cross build, CMAKE_SYSTEM_PROCESSOR.
#
# Debian ships musl as a C library with a specs file for its GCC, not as a
# C++ toolchain. The product uses no C++ library feature, only the C
# headers through their <c...> wrappers, so GCC's C++ compiler works with
# musl's specs once it is given back the libstdc++ header directories (the
# specs' -nostdinc drops them) and the kernel's headers (musl-dev carries
# none). Only the linux, asm and asm-generic trees are linked in, so no
# glibc header can stand in for a musl one.
set(CMAKE_SYSTEM_NAME Linux)
if(tavrex_gnu_triplet STREQUAL "")
    set(CMAKE_CXX_COMPILER g++)
    set(CMAKE_C_COMPILER gcc)
    set(tavrex_kernel_headers /usr/include)
    execute_process(COMMAND gcc -dumpmachine OUTPUT_VARIABLE tavrex_host OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(tavrex_kernel_asm /usr/include/${tavrex_host}/asm)
else()
    set(CMAKE_CXX_COMPILER ${tavrex_gnu_triplet}-g++)
    set(CMAKE_C_COMPILER ${tavrex_gnu_triplet}-gcc)
    set(tavrex_kernel_headers /usr/${tavrex_gnu_triplet}/include)
    set(tavrex_kernel_asm ${tavrex_kernel_headers}/asm)
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
endif()

set(tavrex_musl_specs /usr/lib/${tavrex_musl_triplet}/musl-gcc.specs)
if(NOT EXISTS ${tavrex_musl_specs})
    message(FATAL_ERROR "No musl for ${tavrex_musl_triplet}: install musl-dev for that architecture (${tavrex_musl_specs} is missing)")
endif()

# The compiler's own libstdc++ header directories, in its search order.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -xc++ -E -v -
    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE tavrex_search)
string(REGEX MATCH "search starts here:\n(.*)End of search list" tavrex_search "${tavrex_search}")
string(REPLACE "\n" ";" tavrex_search "${CMAKE_MATCH_1}")
set(tavrex_cxx_includes "")
foreach(dir IN LISTS tavrex_search)
    string(STRIP "${dir}" dir)
    if(dir MATCHES "/c\\+\\+/")
        string(APPEND tavrex_cxx_includes " -isystem ${dir}")
    endif()
endforeach()

set(tavrex_kernel_links ${CMAKE_BINARY_DIR}/musl-kernel-headers)
file(MAKE_DIRECTORY ${tavrex_kernel_links})
file(CREATE_LINK ${tavrex_kernel_headers}/linux ${tavrex_kernel_links}/linux SYMBOLIC)
file(CREATE_LINK ${tavrex_kernel_headers}/asm-generic ${tavrex_kernel_links}/asm-generic SYMBOLIC)
file(CREATE_LINK ${tavrex_kernel_asm} ${tavrex_kernel_links}/asm SYMBOLIC)

set(CMAKE_CXX_FLAGS_INIT
    "-specs=${tavrex_musl_specs}${tavrex_cxx_includes} -isystem ${tavrex_kernel_links} -include ${CMAKE_CURRENT_LIST_DIR}/musl_glibc_prereq.h")

# musl declares ioctl's request as int, as POSIX does, where glibc has
# unsigned long: a reading request such as EVIOCGKEY has bit 31 set, and
# its conversion to int warns (the kernel takes the request as a 32-bit
# unsigned number, so the bits that reach it are the same). musl's FD_SET
# mixes int and unsigned long in our code's expansion of it. The glibc
# builds keep both warnings.
set(TAVREX_TOOLCHAIN_WARNING_OPTIONS -Wno-overflow -Wno-sign-conversion)
set(CMAKE_C_FLAGS_INIT "-specs=${tavrex_musl_specs} -isystem ${tavrex_kernel_links}")
# The compile flags, specs included, reach the link line too. The driver
# still names libstdc++ (built for glibc) there; --as-needed, which the
# musl specs leave out, keeps it from being used.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--as-needed")

set(CMAKE_FIND_ROOT_PATH /usr/lib/${tavrex_musl_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
