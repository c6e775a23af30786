# The release that ships to the device, built for size: the dynamically
# linked tavrex-mouse, which needs nothing but the C library, and
# tavrex-mouse-static, which a user can copy onto a device with any C library.
#
# The product has no exceptions, no RTTI, no iostreams and no heap, so
# nothing of the C++ runtime is linked in: unwind tables and thread-safe
# static guards would be dead weight. Sections are collected per function
# and per object, and the binaries are stripped.

option(TAVREX_SIZE_RELEASE "Build tavrex-mouse for size and add tavrex-mouse-static" OFF)
set(TAVREX_SIZE_BUDGET "" CACHE STRING "Largest file size in bytes allowed for the dynamic tavrex-mouse (empty: none)")
set(TAVREX_STATIC_SIZE_BUDGET "" CACHE STRING "Largest file size in bytes allowed for tavrex-mouse-static (empty: none)")

# Warnings that a toolchain's C library headers raise in our code, which
# the toolchain file names; they follow, and so override, our own.
target_compile_options(tavrex_warnings INTERFACE ${TAVREX_TOOLCHAIN_WARNING_OPTIONS})

if(TAVREX_SIZE_RELEASE)
    target_compile_options(tavrex_product INTERFACE
        -Os -ffunction-sections -fdata-sections
        -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics)
    # libgcc's helpers (ARM's integer division among them) are linked in, so
    # the binary does not need libgcc_s on the device.
    set(tavrex_size_link_options -Wl,--gc-sections -s -static-libgcc)
    target_link_options(tavrex-mouse PRIVATE ${tavrex_size_link_options})

    add_executable(tavrex-mouse-static src/daemon/main.cpp)
    target_link_libraries(tavrex-mouse-static PRIVATE tavrex_core tavrex_product)
    target_link_options(tavrex-mouse-static PRIVATE ${tavrex_size_link_options} -static)
    install(TARGETS tavrex-mouse-static RUNTIME DESTINATION sbin COMPONENT static)

    # Both binaries start on their target (under the toolchain's emulator
    # when cross-built) and reach the first message: a rate of 0 is refused
    # before any device node is touched.
    foreach(binary tavrex-mouse tavrex-mouse-static)
        add_test(NAME ${binary}_starts COMMAND ${binary} 0)
        set_tests_properties(${binary}_starts PROPERTIES
            LABELS release
            PASS_REGULAR_EXPRESSION "^usage: tavrex-mouse \\[--keyboard PATH\\] \\[--toggle KEY\\] \\[--hold KEY\\] \\[--bind KEY=ACTION\\]\\.\\.\\. \\[--mode-led LED\\] \\[repeat-rate-hz\\]\n$"
            TIMEOUT 60)
    endforeach()
    add_test(NAME release_binary_check
        COMMAND ${CMAKE_COMMAND}
            -DBINARY=$<TARGET_FILE:tavrex-mouse>
            -DREADELF=${CMAKE_READELF}
            -DBUDGET=${TAVREX_SIZE_BUDGET}
            -P ${CMAKE_CURRENT_LIST_DIR}/check_release_binary.cmake)
    set_tests_properties(release_binary_check PROPERTIES LABELS release TIMEOUT 60)
    add_test(NAME release_static_binary_check
        COMMAND ${CMAKE_COMMAND}
            -DBINARY=$<TARGET_FILE:tavrex-mouse-static>
            -DREADELF=${CMAKE_READELF}
            -DBUDGET=${TAVREX_STATIC_SIZE_BUDGET}
            -P ${CMAKE_CURRENT_LIST_DIR}/check_release_binary.cmake)
    set_tests_properties(release_static_binary_check PROPERTIES LABELS release TIMEOUT 60)
endif()
