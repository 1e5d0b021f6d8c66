# The game as a web page: the program (index.js, index.wasm) with the page's side of it, its
# pictures and sounds and the text font packed beside it (index.data). The page around it
# (web/shell.html and its modules) loads index.js itself: scripts/web.sh builds the program and
# gathers build/web/.
if(NOT WADAMOKU_RESOURCE_DIR OR NOT WADAMOKU_FONT)
    message(FATAL_ERROR "WebAssembly build: pass -DWADAMOKU_RESOURCE_DIR=<generated Resource> -DWADAMOKU_FONT=<ttf>")
endif()
target_sources(wadamoku PRIVATE ${CMAKE_SOURCE_DIR}/web/WebPage.cpp ${CMAKE_SOURCE_DIR}/web/BrowserLoop.cpp)
set_target_properties(wadamoku PROPERTIES OUTPUT_NAME index SUFFIX .js)
target_link_options(
    wadamoku
    PRIVATE
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['FS']"
    # What SDL's Emscripten audio calls from its JavaScript (as Emscripten's own SDL2 port adds).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json
    "SHELL:--preload-file ${WADAMOKU_RESOURCE_DIR}@/Resource"
    # Where the kit looks for its text font first.
    "SHELL:--preload-file ${WADAMOKU_FONT}@/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf")
set_property(TARGET wadamoku APPEND PROPERTY LINK_DEPENDS ${WADAMOKU_FONT})
# The kit's pixel loops are written with 16-byte vectors: WebAssembly's SIMD runs them as such.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/SdlKitDraw.cpp ${CMAKE_SOURCE_DIR}/platform/SdlKit.cpp APPEND
             PROPERTY COMPILE_OPTIONS -msimd128)
