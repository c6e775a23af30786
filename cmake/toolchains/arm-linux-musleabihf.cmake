# 32-bit ARM hard-float against musl (apt musl-dev:armhf, which brings the
# cross compiler it is built for).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(tavrex_gnu_triplet arm-linux-gnueabihf)
set(tavrex_musl_triplet arm-linux-musleabihf)
include(${CMAKE_CURRENT_LIST_DIR}/musl_cross.cmake)
