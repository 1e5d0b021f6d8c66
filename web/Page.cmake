# The game as a web page: the program with the page's side of it, its pictures and sounds and the
# text font packed beside it, and the page around it (web/shell.html). scripts/web.sh builds it
# and gathers build/web/.
if(NOT WADAMOKU_RESOURCE_DIR OR NOT WADAMOKU_FONT)
    message(FATAL_ERROR "WebAssembly build: pass -DWADAMOKU_RESOURCE_DIR=<generated Resource> -DWADAMOKU_FONT=<ttf>")
endif()
target_sources(wadamoku PRIVATE ${CMAKE_SOURCE_DIR}/web/WebPage.cpp)
set_target_properties(wadamoku PROPERTIES OUTPUT_NAME index SUFFIX .html)
target_link_options(
    wadamoku
    PRIVATE
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['FS']"
    --shell-file
    ${CMAKE_SOURCE_DIR}/web/shell.html
    --preload-file
    ${WADAMOKU_RESOURCE_DIR}@/Resource
    # Where the kit looks for its text font first.
    --preload-file
    ${WADAMOKU_FONT}@/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf)
set_property(TARGET wadamoku APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell.html)
