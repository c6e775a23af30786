# 32-bit ARM, soft-float EABI: older cores without a floating-point unit.
set(tavrex_arm_triplet arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/arm_linux_cross.cmake)
