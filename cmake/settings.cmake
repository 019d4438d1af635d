# One interface target carries the build settings every target of the project shares.
add_library(dustrova_settings INTERFACE)
target_compile_features(dustrova_settings INTERFACE cxx_std_20)

if(MSVC)
    target_compile_options(dustrova_settings INTERFACE /W4 /permissive-)
else()
    target_compile_options(dustrova_settings INTERFACE -Wall -Wextra -Wpedantic)
endif()

# CI turns every warning into an error (CI=true in its environment); a developer's build only warns.
if(DEFINED ENV{CI} AND "$ENV{CI}")
    set(dustrova_werror_default ON)
else()
    set(dustrova_werror_default OFF)
endif()
option(DUSTROVA_WERROR "Treat compiler warnings as errors" ${dustrova_werror_default})
if(DUSTROVA_WERROR)
    target_compile_options(dustrova_settings INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
endif()

if(WIN32)
    target_compile_definitions(dustrova_settings INTERFACE
        WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0A00)
endif()

if(DUSTROVA_ASAN AND DUSTROVA_TSAN)
    message(FATAL_ERROR "DUSTROVA_ASAN and DUSTROVA_TSAN cannot be combined")
endif()
if(DUSTROVA_ASAN)
    target_compile_options(dustrova_settings INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(dustrova_settings INTERFACE -fsanitize=address,undefined)
endif()
if(DUSTROVA_TSAN)
    target_compile_options(dustrova_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(dustrova_settings INTERFACE -fsanitize=thread)
endif()

# The shipped program holds no build path and no link time, so two builds of one commit, in any two
# folders, give the same bytes: __FILE__ and debug paths are relative, and the PE header has no time stamp
# (nor the checksum that follows from it).
if(WIN32 AND NOT MSVC)
    target_compile_options(dustrova_settings INTERFACE
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
    target_link_options(dustrova_settings INTERFACE "-Wl,--no-insert-timestamp")
endif()
