# The install: the program's folder to PREFIX/opt/parvonel, a link to the
# program as PREFIX/bin/parvonel, and the desktop's files under PREFIX/share
# (entries, icon, the .b64 file type). The program writes its settings and
# temporary file beside itself, so PREFIX must be a folder the user owns:
# scripts/install.sh uses ~/.local. PREFIX/opt/parvonel/installed-files
# records what was put down, for parvonel-uninstall there.
#
# Included from the top-level CMakeLists.txt after every target is defined.

set(PARVONEL_PROGRAM_DIR opt/parvonel)
set(_stage ${CMAKE_BINARY_DIR}/install-stage)

# The folders the install puts files into; begin.cmake notes which of them
# (and of their parents) are new.
set(PARVONEL_INSTALL_DIRS ${PARVONEL_PROGRAM_DIR} bin share/applications share/mime/packages
    share/icons/hicolor/scalable/apps share/man/man1)
foreach(size ${PARVONEL_ICON_SIZES})
  list(APPEND PARVONEL_INSTALL_DIRS share/icons/hicolor/${size}x${size}/apps)
endforeach()

set(PARVONEL_DESKTOP_SOURCE ${CMAKE_CURRENT_LIST_DIR})
set(PARVONEL_INSTALL_STAGE ${_stage})
configure_file(${CMAKE_CURRENT_LIST_DIR}/begin.cmake.in ${_stage}/begin.cmake @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/end.cmake.in ${_stage}/end.cmake @ONLY)

install(SCRIPT ${_stage}/begin.cmake)

# Every program part beside the executable: the executables and the
# libraries it loads, from any folder but those of tests, fuzzers and
# benchmarks.
function(parvonel_program_targets dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY)$")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    if(NOT sub MATCHES "/(tests|fuzz|bench)$")
      parvonel_program_targets(${sub} more)
      list(APPEND found ${more})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
parvonel_program_targets(${CMAKE_SOURCE_DIR} _program_targets)
if(_program_targets)
  install(TARGETS ${_program_targets}
    RUNTIME DESTINATION ${PARVONEL_PROGRAM_DIR}
    LIBRARY DESTINATION ${PARVONEL_PROGRAM_DIR})
endif()

install(PROGRAMS ${CMAKE_SOURCE_DIR}/data/parvonel-uninstall
  DESTINATION ${PARVONEL_PROGRAM_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/parvonel.txt ${CMAKE_SOURCE_DIR}/data/parvonel.reg
  DESTINATION ${PARVONEL_PROGRAM_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/data/man/parvonel.1 ${CMAKE_SOURCE_DIR}/data/man/parvonel-extract.1
  DESTINATION share/man/man1)

# Written by begin.cmake: their Exec names the installed program.
install(FILES ${_stage}/parvonel.desktop ${_stage}/parvonel-mail.desktop
  DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/parvonel-mime.xml
  DESTINATION share/mime/packages RENAME parvonel.xml)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/parvonel.svg
  DESTINATION share/icons/hicolor/scalable/apps)
foreach(size ${PARVONEL_ICON_SIZES})
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/parvonel-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME parvonel.png)
endforeach()

install(SCRIPT ${_stage}/end.cmake)
