# CMake toolchain for 64-bit Windows with Debian's MinGW-w64 cross compiler (POSIX threads
# variant). WADAMOKU_WIN_PREFIX (a cache variable or the environment) names the folder the Windows
# libraries were installed into (scripts/winlibs.sh); programs built with this file are linked
# statically, so the game is one .exe that needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT WADAMOKU_WIN_PREFIX AND DEFINED ENV{WADAMOKU_WIN_PREFIX})
    set(WADAMOKU_WIN_PREFIX "$ENV{WADAMOKU_WIN_PREFIX}")
endif()
set(WADAMOKU_WIN_PREFIX "${WADAMOKU_WIN_PREFIX}" CACHE PATH "Windows libraries' install prefix")
# try_compile projects see the same variable.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WADAMOKU_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${WADAMOKU_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the Windows libraries' .pc files, with their static link lines.
if(WADAMOKU_WIN_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} "${WADAMOKU_WIN_PREFIX}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
    set(PKG_CONFIG_EXECUTABLE "${CMAKE_CURRENT_LIST_DIR}/pkg-config-static" CACHE FILEPATH "")
endif()

# The C and C++ runtimes and the threads library inside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
