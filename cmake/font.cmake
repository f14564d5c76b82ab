# The count-down font, built into the program: nothing is read at run time.
set(MIRELO_FONT_FILE /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf)
if(NOT EXISTS ${MIRELO_FONT_FILE})
    message(FATAL_ERROR "${MIRELO_FONT_FILE} is missing: install the Debian package fonts-liberation2")
endif()
# The assembler pulls the bytes in with .incbin; the compiler's dependency scan
# does not see that file, so name it here.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/platform/font_data.cpp PROPERTIES
    COMPILE_DEFINITIONS "MIRELO_FONT_FILE=\"${MIRELO_FONT_FILE}\""
    OBJECT_DEPENDS ${MIRELO_FONT_FILE})
