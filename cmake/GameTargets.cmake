# One static library per subsystem folder, its sources found under the folder.
# game_add_subsystem(<name> [DEPS <link items>...]) makes the target game_<name>.
set_property(GLOBAL PROPERTY GAME_SUBSYSTEM_LIBS "")

function(game_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    return() # a folder whose sources have not landed yet
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(game_${name} STATIC ${sources})
  target_link_libraries(game_${name} PUBLIC game_options ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY GAME_SUBSYSTEM_LIBS game_${name})
endfunction()

# game_engine links every subsystem library; they call each other through the Game,
# so the static libraries are rescanned as one group.
function(game_finish_engine_target)
  get_property(libs GLOBAL PROPERTY GAME_SUBSYSTEM_LIBS)
  add_library(game_engine INTERFACE)
  list(JOIN libs "," joined)
  target_link_libraries(game_engine INTERFACE "$<LINK_GROUP:RESCAN,${joined}>" game_options)
endfunction()

# game_add_test_suite(<name> [LIBS <libs>...]): every *Test.cpp under the folder goes into
# test_<name>; every *GlTest.cpp into test_<name>_gl, labelled gl (needs an OpenGL context
# under Xvfb). Without LIBS the tests link every subsystem (game_engine); a suite of a
# self-contained library names just that library, so it builds on its own.
function(game_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT ARG_LIBS)
    set(ARG_LIBS game_engine)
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
    target_link_libraries(test_${name} PRIVATE game_test_support ${ARG_LIBS})
    set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                         PROPERTIES LABELS "${name}")
  endif()
  if(gl)
    add_executable(test_${name}_gl ${gl})
    target_link_libraries(test_${name}_gl PRIVATE game_test_support ${ARG_LIBS})
    set_target_properties(test_${name}_gl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(test_${name}_gl DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                         PROPERTIES LABELS "gl;${name}" RUN_SERIAL TRUE)
  endif()
endfunction()
