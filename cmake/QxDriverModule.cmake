# qx_driver_module(MODULE LIBRARY lib EXPORTS map SOURCES src... LIBS lib...)
#
# Builds a driver module the way the spooler and the graphics engine load
# it, from one set of objects compiled with hidden visibility:
#   LIBRARY  a static library of the objects, which the tests link;
#   MODULE   the shared module (no "lib" prefix, ".so"), whose only exports
#            are the names of the committed export list EXPORTS.
function(qx_driver_module module)
  cmake_parse_arguments(M "" "LIBRARY;EXPORTS" "SOURCES;LIBS" ${ARGN})
  if(NOT M_LIBRARY OR NOT M_EXPORTS OR NOT M_SOURCES)
    message(FATAL_ERROR "qx_driver_module(${module}): LIBRARY, EXPORTS and SOURCES are required")
  endif()
  set(exports ${CMAKE_CURRENT_SOURCE_DIR}/${M_EXPORTS})

  add_library(${M_LIBRARY}_objects OBJECT ${M_SOURCES})
  set_target_properties(${M_LIBRARY}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${M_LIBRARY}_objects PUBLIC ${M_LIBS})

  add_library(${M_LIBRARY} STATIC $<TARGET_OBJECTS:${M_LIBRARY}_objects>)
  target_link_libraries(${M_LIBRARY} PUBLIC ${M_LIBS})

  add_library(${module} SHARED $<TARGET_OBJECTS:${M_LIBRARY}_objects>)
  target_link_libraries(${module} PRIVATE ${M_LIBS})
  set_target_properties(${module} PROPERTIES
    OUTPUT_NAME ${module}
    PREFIX ""
    SUFFIX ".so"
    LINK_DEPENDS ${exports})
  target_link_options(${module} PRIVATE "LINKER:--version-script=${exports}")
  # Every symbol resolved at link time, except under clang's sanitizers: clang
  # leaves their runtime to the program that loads the module (which loads it
  # with every symbol bound at once, so the tests still see one missing).
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (QX_SANITIZE OR QX_FUZZ)))
    target_link_options(${module} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
