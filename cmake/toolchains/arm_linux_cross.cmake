# Shared by the 32-bit ARM toolchain files, which set tavrex_arm_triplet
# first: Debian's cross compiler of that name, its sysroot, and qemu-arm
# user emulation so that CTest runs the target's test programs on the host.
# The sysroot gives qemu the target's loader and shared libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER ${tavrex_arm_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${tavrex_arm_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${tavrex_arm_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static -L /usr/${tavrex_arm_triplet})
