# The application manifest an executable carries as resource 24, id 1: the
# Windows versions it was written for, the rights it starts with, and, for a
# program with a window, how it meets a screen of more than 96 DPI.
#
#   zn_manifest(<target> LEVEL asInvoker|highestAvailable|requireAdministrator
#               [DESCRIPTION <text>] [WINDOW])
#
# WINDOW: the program draws a window of its own and scales it by the DPI
# itself (per monitor, falling back to the system's DPI), so Windows must not
# stretch it as a bitmap. A console program leaves it out: its console
# belongs to the console host.
function(zn_manifest target)
  cmake_parse_arguments(PARSE_ARGV 1 ZN "WINDOW" "LEVEL;DESCRIPTION" "")
  set(levels asInvoker highestAvailable requireAdministrator)
  if(NOT ZN_LEVEL IN_LIST levels)
    message(FATAL_ERROR "zn_manifest(${target}): LEVEL must be one of ${levels}, not \"${ZN_LEVEL}\"")
  endif()
  # The loader refuses a program whose manifest has an identity version of
  # other than four numbers ("side-by-side configuration is incorrect").
  set(ZN_MANIFEST_NAME "Halverond.${target}")
  set(ZN_MANIFEST_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(ZN_MANIFEST_LEVEL "${ZN_LEVEL}")
  set(ZN_MANIFEST_DESCRIPTION "${ZN_DESCRIPTION}")
  if(ZN_WINDOW)
    file(READ ${PROJECT_SOURCE_DIR}/cmake/manifest-window.xml.in ZN_MANIFEST_WINDOW)
  else()
    set(ZN_MANIFEST_WINDOW "")
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest.d)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/manifest.xml.in ${dir}/${target}.manifest @ONLY)
  # RT_MANIFEST (24), CREATEPROCESS_MANIFEST_RESOURCE_ID (1): the one the
  # loader reads when it creates the process. The numbers, not the macros:
  # this script is compiled without windows.h.
  file(WRITE ${dir}/manifest.rc.new "1 24 \"${target}.manifest\"\n")
  file(COPY_FILE ${dir}/manifest.rc.new ${dir}/manifest.rc ONLY_IF_DIFFERENT)
  target_sources(${target} PRIVATE ${dir}/manifest.rc)
  set_source_files_properties(${dir}/manifest.rc TARGET_DIRECTORY ${target} PROPERTIES
                              OBJECT_DEPENDS ${dir}/${target}.manifest
                              INCLUDE_DIRECTORIES ${dir})
endfunction()
