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

# --- what makes an .exe a proper Windows program: the project's icon, an
# application manifest (per-monitor DPI awareness, common controls 6, long
# paths, Windows 10 and 11) and version information from project(). The
# release build is stripped: the debugging information is nine tenths of
# the file.
enable_language(RC)
set(PARVONEL_ICO ${CMAKE_BINARY_DIR}/generated/windows/parvonel.ico)
set(icon_pngs)
foreach(size 16 24 32 48 64 128)
  list(APPEND icon_pngs ${CMAKE_SOURCE_DIR}/data/icons/parvonel-${size}.png)
endforeach()
# The 256-pixel image stays a PNG inside the icon (-r), as Windows expects.
add_custom_command(OUTPUT ${PARVONEL_ICO}
  COMMAND icotool -c -o ${PARVONEL_ICO} ${icon_pngs}
          -r ${CMAKE_SOURCE_DIR}/data/icons/parvonel-256.png
  DEPENDS ${icon_pngs} ${CMAKE_SOURCE_DIR}/data/icons/parvonel-256.png
  COMMENT "Making parvonel.ico from the icon's PNG sizes")
add_custom_target(parvonel_ico DEPENDS ${PARVONEL_ICO})

set(PARVONEL_VERSION_QUAD
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(PARVONEL_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(PARVONEL_MANIFEST ${CMAKE_BINARY_DIR}/generated/windows/parvonel.manifest)
configure_file(${CMAKE_SOURCE_DIR}/data/windows/parvonel.manifest.in ${PARVONEL_MANIFEST} @ONLY)

# Gives an executable of this build the icon, manifest and version
# information; `description` is what Explorer shows as its description.
function(parvonel_windows_resources target description)
  get_target_property(PARVONEL_INTERNAL_NAME ${target} OUTPUT_NAME)
  if(NOT PARVONEL_INTERNAL_NAME)
    set(PARVONEL_INTERNAL_NAME ${target})
  endif()
  set(PARVONEL_FILE_DESCRIPTION "${description}")
  set(rc ${CMAKE_BINARY_DIR}/generated/windows/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/data/windows/parvonel.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${PARVONEL_ICO};${PARVONEL_MANIFEST}")
  add_dependencies(${target} parvonel_ico)
  target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
endfunction()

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
parvonel_windows_resources(parvonel "Parvonel")

# --- the installer, parvonel-setup-VERSION.exe (data/windows/parvonel.nsi):
# the program and what ships beside it. makensis runs at every build of
# this target, so it always packs the files as they are now.
set(PARVONEL_SETUP ${CMAKE_BINARY_DIR}/parvonel-setup-${PROJECT_VERSION}.exe)
add_custom_target(parvonel_setup
  COMMAND makensis -V2 -DVERSION=${PROJECT_VERSION} -DBIN=${PARVONEL_BIN_DIR}
          -DICON=${PARVONEL_ICO} -DOUTFILE=${PARVONEL_SETUP}
          ${CMAKE_SOURCE_DIR}/data/windows/parvonel.nsi
  BYPRODUCTS ${PARVONEL_SETUP}
  COMMENT "Building parvonel-setup-${PROJECT_VERSION}.exe")
add_dependencies(parvonel_setup parvonel parvonel_data parvonel_ico)

# --- the shipped decoder, parvonel-extract.exe beside parvonel.exe: the
# decoder of last resort when no archiver is registered. The installer
# packs it, so it is built before the installer.
add_executable(parvonel_extract_program WIN32 extract/program/win32_main.cpp)
target_link_libraries(parvonel_extract_program PRIVATE parvonel_extract parvonel_win32)
set_target_properties(parvonel_extract_program PROPERTIES OUTPUT_NAME parvonel-extract)
parvonel_windows_resources(parvonel_extract_program "Parvonel decoder")
add_dependencies(parvonel parvonel_extract_program)
add_dependencies(parvonel_setup parvonel_extract_program)
