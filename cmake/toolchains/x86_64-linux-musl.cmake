# 64-bit x86 against musl (apt musl-tools), for a small static binary.
set(tavrex_gnu_triplet "")
set(tavrex_musl_triplet x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/musl_cross.cmake)
