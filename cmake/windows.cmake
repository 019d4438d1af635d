# The whole program cross-built for Windows with the Qt kit. Its test programs run under Wine through
# tools/wine-run.sh, which finds the kit's DLLs and plugins and keeps one private prefix per build
# folder; they are listed when CTest runs, since listing them needs Wine as well.
get_filename_component(DUSTROVA_QT_KIT "${Qt6_DIR}/../../.." ABSOLUTE)
set(DUSTROVA_QT_KIT "${DUSTROVA_QT_KIT}" CACHE INTERNAL "The Qt for Windows install the program is built against")

if(CMAKE_CROSSCOMPILING)
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(CMAKE_CROSSCOMPILING_EMULATOR
            "${PROJECT_SOURCE_DIR}/tools/wine-run.sh;--qt=${DUSTROVA_QT_KIT};--prefix=${CMAKE_BINARY_DIR}/wine-prefix")
    endif()
endif()
