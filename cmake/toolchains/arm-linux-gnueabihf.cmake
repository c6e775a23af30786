# 32-bit ARM, hard-float EABI (ARMv7 with VFP): the device's own ABI.
set(tavrex_arm_triplet arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/arm_linux_cross.cmake)
