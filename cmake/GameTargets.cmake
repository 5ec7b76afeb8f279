# One static library per subsystem folder, its sources found under the folder, stacked in layers:
# game_add_subsystem(<name> [DEPS <subsystems>...] [LIBS <link items>...] [EXCLUDE <file names>...])
# makes the target game_<name>, linked to the subsystems below it that it uses (each declared
# before it, so the graph is a stack by construction) and to outside libraries. Files named in
# EXCLUDE (a program's main, say) stay out of the library.
set_property(GLOBAL PROPERTY GAME_LAYER_GRAPH "")

function(game_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${excluded}$")
  endforeach()
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    return() # a folder whose sources have not landed yet
  endif()
  set(dep_targets "")
  foreach(dep ${ARG_DEPS})
    if(NOT TARGET game_${dep})
      message(FATAL_ERROR "game_${name} depends on ${dep}, which is not declared before it: "
                          "a library may only use the libraries below it.")
    endif()
    list(APPEND dep_targets game_${dep})
  endforeach()
  add_library(game_${name} STATIC ${sources})
  target_link_libraries(game_${name} PUBLIC game_options ${dep_targets} ${ARG_LIBS})
  string(JOIN " " deps_text ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY GAME_LAYER_GRAPH "${name}: ${deps_text}")
endfunction()

# Writes the declared stack, one line per library ("name: dep dep ..."), in declaration order;
# the include check (cmake/CheckLayers.cmake) reads it.
function(game_write_layer_graph file)
  get_property(graph GLOBAL PROPERTY GAME_LAYER_GRAPH)
  string(JOIN "\n" text ${graph})
  file(GENERATE OUTPUT ${file} CONTENT "${text}\n")
endfunction()

# game_add_test_suite(<name> LIBS <libs>...): every *Test.cpp under the folder goes into
# test_<name>; every *GlTest.cpp into test_<name>_gl, labelled gl (needs an OpenGL context
# under Xvfb). A suite links the library under test, which brings what it stands on.
function(game_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT ARG_LIBS)
    message(FATAL_ERROR "test_${name}: name the library under test with LIBS")
  endif()
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(plain "")
  set(gl "")
  foreach(f ${all})
    if(f MATCHES "GlTest\\.cpp$")
      list(APPEND gl ${f})
    else()
      list(APPEND plain ${f})
    endif()
  endforeach()
  if(plain)
    add_executable(test_${name} ${plain})
    target_link_libraries(test_${name} PRIVATE game_test_support game_sanitizer_hooks ${ARG_LIBS})
    set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                         PROPERTIES LABELS "${name}")
  endif()
  if(gl)
    add_executable(test_${name}_gl ${gl})
    target_link_libraries(test_${name}_gl PRIVATE game_test_support game_sanitizer_hooks ${ARG_LIBS})
    set_target_properties(test_${name}_gl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Each GL test runs on an X display of its own (support/display), side by side with the
    # rest, and reserves GAME_GL_SLOTS of ctest's slots. Drawing in
    # software makes them the long ones: on a first run (no timings kept yet) their cost starts
    # them first, and the short tests fill the cores round them. The properties reach
    # set_tests_properties as name/value pairs, so each value is one word.
    game_run_on_own_display(test_${name}_gl)
    gtest_discover_tests(test_${name}_gl DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                         PROPERTIES LABELS gl PROCESSORS ${GAME_GL_SLOTS} COST 10)
  endif()
endfunction()
