# The Windows build: the same core library, the Win32 backends and the
# plain Win32 window, linked into one statically linked parvonel.exe.
# Included from the top-level CMakeLists.txt when cross-compiling.

# Tests and the program run under Wine through this wrapper, which holds
# the build folder's own throwaway prefix (scripts/wine-prefix.sh).
set(PARVONEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
set(PARVONEL_WINE_HOME ${CMAKE_BINARY_DIR}/wine/home)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-env.sh.in ${CMAKE_BINARY_DIR}/wine-env.sh @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
  @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# --- Windows backends: files, processes, profile files, registry, shell
add_library(parvonel_win32 STATIC
  platform/win32/error_text.cpp
  platform/win32/filesystem.cpp
  platform/win32/launcher.cpp
  platform/win32/profile.cpp
  platform/win32/registry.cpp
  platform/win32/system.cpp
  platform/win32/text_rules.cpp)
target_link_libraries(parvonel_win32 PUBLIC parvonel_core shell32 ole32)

# --- batch mode over the Windows backends
add_library(parvonel_batch STATIC
  frontend/batch/batch.cpp
  frontend/win32/batch_host.cpp)
target_link_libraries(parvonel_batch PUBLIC parvonel_win32)

# --- the window, and the program's entry for both
add_library(parvonel_win32_ui STATIC
  frontend/win32/batch_main.cpp
  frontend/win32/form1.cpp)
target_link_libraries(parvonel_win32_ui PUBLIC parvonel_win32 parvonel_batch user32 gdi32)

add_executable(parvonel WIN32 frontend/win32/main.cpp)
target_link_libraries(parvonel PRIVATE parvonel_win32_ui)

# --- the shipped decoder, parvonel-extract.exe beside parvonel.exe: the
# decoder of last resort when no archiver is registered
add_executable(parvonel_extract_program WIN32 extract/program/win32_main.cpp)
target_link_libraries(parvonel_extract_program PRIVATE parvonel_extract parvonel_win32)
set_target_properties(parvonel_extract_program PROPERTIES OUTPUT_NAME parvonel-extract)
add_dependencies(parvonel parvonel_extract_program)
