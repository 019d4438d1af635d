# One interface target carries the build settings every target of the project shares.
add_library(dustrova_settings INTERFACE)
target_compile_features(dustrova_settings INTERFACE cxx_std_20)

if(MSVC)
    target_compile_options(dustrova_settings INTERFACE /W4 /permissive-)
else()
    target_compile_options(dustrova_settings INTERFACE -Wall -Wextra -Wpedantic)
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
