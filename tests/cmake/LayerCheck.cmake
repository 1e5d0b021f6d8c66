# Fails when a source of the game includes a layer above its own. The layers, lowest first:
# platform <- replay <- framework <- resource <- game <- scene <- web <- app. A file may include its
# own layer and any below it, wherever it sits in the layer's folder (subfolders belong to their
# layer). replay is the replay format and what crosses the process boundary between the game and
# its verifier; web is the page's side of the browser build; app (the game's entry point, which
# assembles the program) stands above the game's layers. server (the leaderboard server) stands
# beside the game, not above it: it may include only platform, replay and itself, since it links
# the replay library alone. SDL headers belong to the platform layer alone.
#
# Run: cmake -DROOT=<source tree> -P tests/cmake/LayerCheck.cmake (CTest runs it as LayerCheck).
if(NOT ROOT)
    message(FATAL_ERROR "LayerCheck: pass -DROOT=<source tree>")
endif()

set(LAYERS platform replay framework resource game scene web app server)
# What a layer may include when it is not simply every layer below it.
set(ALLOWED_server platform replay server)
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
                if(DEFINED ALLOWED_${layer})
                    list(FIND ALLOWED_${layer} ${target} allowed)
                    if(allowed EQUAL -1 AND NOT target_rank EQUAL -1)
                        string(STRIP "${line}" line)
                        list(APPEND failures "${source} (${layer}) includes a layer it does not link: ${line}")
                    endif()
                elseif(target_rank GREATER own_rank)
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
                        "(platform <- replay <- framework <- resource <- game <- scene <- web <- app; server on platform and replay):\n  ${text}")
endif()
message(STATUS "LayerCheck: every include runs downward")
