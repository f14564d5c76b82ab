# The two music modules: mirelo-xmc (a host tool) compiles each text source in
# src/data/music/ into an XM image at build time; a generated C++ file embeds it in
# mirelo_core and a generated header gives its sample slot table as constants
# (data/modules.h includes it, and the patches are checked against it).
file(GLOB MIRELO_XMC_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/xmc/*.cpp)
add_executable(mirelo-xmc ${MIRELO_XMC_SOURCES})

set(MIRELO_MODULES_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${MIRELO_MODULES_DIR})
foreach(n 1 2)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/src/data/music/module${n}.xmt)
    set(image ${MIRELO_MODULES_DIR}/module${n}.xm)
    set(embedding ${MIRELO_MODULES_DIR}/module${n}_image.cpp)
    set(layout ${MIRELO_MODULES_DIR}/module${n}_layout.h)
    add_custom_command(OUTPUT ${image} ${embedding} ${layout}
        COMMAND mirelo-xmc ${source} -o ${image} --cpp ${embedding} --header ${layout} --symbol Module${n}
        DEPENDS mirelo-xmc ${source}
        COMMENT "Compiling music module ${n}"
        VERBATIM)
    # The image comes in through .incbin, which the dependency scan does not see.
    set_source_files_properties(${embedding} PROPERTIES GENERATED TRUE OBJECT_DEPENDS ${image})
    target_sources(mirelo_core PRIVATE ${embedding})
    list(APPEND MIRELO_MODULE_LAYOUTS ${layout})
endforeach()
# Every target that includes data/modules.h builds after the headers exist.
add_custom_target(mirelo_module_layouts DEPENDS ${MIRELO_MODULE_LAYOUTS})
add_dependencies(mirelo_core mirelo_module_layouts)

# The compiler's own tests run it on small sources; tell them where it is. The
# test targets are made after the fragments, hence the deferred call.
function(mirelo_modules_connect_tests)
    if(TARGET test_xmc)
        target_compile_definitions(test_xmc PRIVATE MIRELO_XMC="$<TARGET_FILE:mirelo-xmc>")
        add_dependencies(test_xmc mirelo-xmc)
    endif()
endfunction()
cmake_language(DEFER CALL mirelo_modules_connect_tests)
