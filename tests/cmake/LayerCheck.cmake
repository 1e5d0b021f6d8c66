# Fails when a source of the game includes a layer above its own. The layers, lowest first:
# platform <- framework <- resource <- game <- scene <- web <- app <- server. A file may include its
# own layer and any below it, wherever it sits in the layer's folder (subfolders belong to their
# layer). web is the page's side of the browser build; app (the game's entry point, which
# assembles the program) stands above the game's layers, and server (the leaderboard server) above
# those it uses. SDL headers belong to the platform layer alone.
#
# Run: cmake -DROOT=<source tree> -P tests/cmake/LayerCheck.cmake (CTest runs it as LayerCheck).
if(NOT ROOT)
    message(FATAL_ERROR "LayerCheck: pass -DROOT=<source tree>")
endif()

set(LAYERS platform framework resource game scene web app server)
set(failures "")

foreach(layer IN LISTS LAYERS)
    list(FIND LAYERS ${layer} own_rank)
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS includes)
            if(line MATCHES "#[ \t]*include[ \t]*\"([a-z]+)/")
                set(target ${CMAKE_MATCH_1})
                list(FIND LAYERS ${target} target_rank)
                if(target_rank GREATER own_rank)
                    string(STRIP "${line}" line)
                    list(APPEND failures "${source} (${layer}) includes a higher layer: ${line}")
                endif()
            elseif(line MATCHES "#[ \t]*include[ \t]*<SDL" AND NOT layer STREQUAL "platform")
                string(STRIP "${line}" line)
                list(APPEND failures "${source} (${layer}) includes SDL, which only the platform layer may: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(failures)
    list(LENGTH failures count)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "LayerCheck: ${count} include(s) running against the layers "
                        "(platform <- framework <- resource <- game <- scene <- web <- app <- server):\n  ${text}")
endif()
message(STATUS "LayerCheck: every include runs downward")
