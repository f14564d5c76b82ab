# The portable build: every "#if defined(__SSE2__)" block compiled as its plain
# fallback, so that the tests run the code a processor without SSE2 would. x86-64
# keeps SSE for scalar floats either way; only our own fast paths change. The
# targets made before this fragment get the flag here, the later ones (tools,
# tests, benches) through the directory's options.
option(MIRELO_PORTABLE "Compile the portable fallbacks instead of the SSE2 blocks" OFF)
if(MIRELO_PORTABLE)
    target_compile_options(mirelo_core PRIVATE -U__SSE2__)
    target_compile_options(mirelo_platform PRIVATE -U__SSE2__)
    add_compile_options(-U__SSE2__)
endif()
