# tavrex_key_names: the kernel's names of key and button codes and of LEDs,
# for the product's command line and the tests' printers alike. The tables
# are generated: the tree's compiler, with the tree's flags and sysroot,
# preprocesses cmake/key_names_input.cpp, so a cross tree takes the names
# of its own linux/input-event-codes.h, and generate_key_names.cmake and
# generate_led_names.cmake turn the definitions into sources. The depfile
# makes a changed header generate the tables again.

set(key_names_dir ${CMAKE_BINARY_DIR}/key_names)
set(key_names_defines ${key_names_dir}/input_definitions.h)
set(key_names_source ${key_names_dir}/key_name_table.cpp)
set(led_names_source ${key_names_dir}/led_name_table.cpp)
file(MAKE_DIRECTORY ${key_names_dir})

separate_arguments(key_names_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
if(CMAKE_SYSROOT)
    list(APPEND key_names_flags --sysroot=${CMAKE_SYSROOT})
endif()
if(CMAKE_CXX_COMPILER_TARGET)
    list(APPEND key_names_flags --target=${CMAKE_CXX_COMPILER_TARGET})
endif()

add_custom_command(OUTPUT ${key_names_defines}
    COMMAND ${CMAKE_CXX_COMPILER} ${key_names_flags} ${CMAKE_CXX20_STANDARD_COMPILE_OPTION} -E -dD
        -MD -MF ${key_names_defines}.d -MT ${key_names_defines}
        -o ${key_names_defines} ${CMAKE_CURRENT_LIST_DIR}/key_names_input.cpp
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/key_names_input.cpp
    DEPFILE ${key_names_defines}.d
    COMMENT "Reading the key names of <linux/input.h>"
    VERBATIM)
add_custom_command(OUTPUT ${key_names_source}
    COMMAND ${CMAKE_COMMAND} -DDEFINES=${key_names_defines} -DOUTPUT=${key_names_source}
        -P ${CMAKE_CURRENT_LIST_DIR}/generate_key_names.cmake
    DEPENDS ${key_names_defines} ${CMAKE_CURRENT_LIST_DIR}/generate_key_names.cmake
    COMMENT "Generating the table of key names"
    VERBATIM)

add_custom_command(OUTPUT ${led_names_source}
    COMMAND ${CMAKE_COMMAND} -DDEFINES=${key_names_defines} -DOUTPUT=${led_names_source}
        -P ${CMAKE_CURRENT_LIST_DIR}/generate_led_names.cmake
    DEPENDS ${key_names_defines} ${CMAKE_CURRENT_LIST_DIR}/generate_led_names.cmake
    COMMENT "Generating the table of LED names"
    VERBATIM)

add_library(tavrex_key_names STATIC src/names/key_names.cpp ${key_names_source}
    src/names/led_names.cpp ${led_names_source})
target_include_directories(tavrex_key_names PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tavrex_key_names PRIVATE tavrex_product)
