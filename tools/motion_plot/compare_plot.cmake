# Test motion_svg_current: draws the picture afresh and compares it with the
# committed docs/motion.svg.
execute_process(COMMAND ${PLOT} ${DRAWN} ${RATES} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "motion_plot failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${DRAWN} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "docs/motion.svg is not what the motion code draws; "
        "run `cmake --build <tree> --target motion_svg` and commit it.")
endif()
