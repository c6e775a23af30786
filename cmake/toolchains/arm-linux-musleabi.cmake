# 32-bit ARM soft-float against musl (apt musl-dev:armel).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(tavrex_gnu_triplet arm-linux-gnueabi)
set(tavrex_musl_triplet arm-linux-musleabi)
include(${CMAKE_CURRENT_LIST_DIR}/musl_cross.cmake)
