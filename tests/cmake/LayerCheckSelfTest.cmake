# Checks LayerCheck.cmake itself on small trees made for the purpose: it passes a tree whose
# includes all run downward, and fails one with an upward include, whether that include sits at a
# layer's top or in one of its subfolders, one that includes SDL outside the platform layer, and a
# server that includes any of the game's layers but the replay layer.
#
# Run: cmake -DWORK=<scratch folder> -P tests/cmake/LayerCheckSelfTest.cmake (CTest runs it).
if(NOT WORK)
    message(FATAL_ERROR "LayerCheckSelfTest: pass -DWORK=<scratch folder>")
endif()
set(check ${CMAKE_CURRENT_LIST_DIR}/LayerCheck.cmake)

# name; file in the tree; its include line; whether LayerCheck must pass
set(cases
    "downward|replay/Replay.cpp|#include \"platform/File.h\"|pass"
    "page above scene|web/Page.cpp|#include \"scene/Title.h\"|pass"
    "upward at the top|framework/Application.cpp|#include \"scene/Title.h\"|fail"
    "upward in a subfolder|framework/settings/Settings.cpp|#include \"game/Player.h\"|fail"
    "scene into the page|scene/Title.cpp|#include \"web/Page.h\"|fail"
    "SDL outside the platform|resource/Sound.cpp|#include <SDL.h>|fail"
    "server on the replay layer|server/verify/Verifier.cpp|#include \"replay/Replay.h\"|pass"
    "server into a scene|server/http/Api.cpp|#include \"scene/GamePlay.h\"|fail"
    "server into the framework|server/verify/Verifier.cpp|#include \"framework/Trace.h\"|fail"
    "replay above the framework|replay/Replay.cpp|#include \"framework/Application.h\"|fail")
set(failures "")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 line)
    list(GET fields 3 expected)
    math(EXPR index "${index} + 1")
    set(tree ${WORK}/tree${index})
    file(REMOVE_RECURSE ${tree})
    file(WRITE ${tree}/${file} "${line}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${check} RESULT_VARIABLE result OUTPUT_QUIET
                    ERROR_VARIABLE output)
    if(result EQUAL 0)
        set(outcome pass)
    else()
        set(outcome fail)
    endif()
    if(NOT outcome STREQUAL expected)
        list(APPEND failures "${name}: LayerCheck gave ${outcome}, expected ${expected}\n${output}")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "LayerCheckSelfTest:\n  ${text}")
endif()
message(STATUS "LayerCheckSelfTest: LayerCheck tells upward includes from downward ones")
