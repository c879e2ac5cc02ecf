# Warnings are errors for our own targets; third-party headers come in as system includes.
function(pagelark_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /permissive- /utf-8)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
  endif()
endfunction()

# The core must stay free of QtGui: colours are a core enum, rendering lives in the app.
function(pagelark_forbid_gui target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(lib MATCHES "Qt6?::(Gui|Quick|Qml|Widgets|Svg)")
      message(FATAL_ERROR "${target} must not link ${lib}")
    endif()
  endforeach()
endfunction()

# pagelark_add_layer(NAME name [LAYERS lower layers...] [PUBLIC ...] [PRIVATE ...])
# One static library per folder of src/. A layer sees its own headers and those of the layers it
# links, nothing else, so including a higher layer's header fails to compile. The view is a folder
# of symbolic links in the build tree; where links cannot be made (Windows without developer mode)
# every layer sees all of src/.
function(pagelark_add_layer)
  cmake_parse_arguments(L "" "NAME" "LAYERS;PUBLIC;PRIVATE" ${ARGN})
  set(target pagelark_${L_NAME})
  add_library(${target} STATIC)
  pagelark_warnings(${target})
  set(view ${PROJECT_BINARY_DIR}/layers/${L_NAME})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${view}/${L_NAME} RESULT link_failed SYMBOLIC)
  if(link_failed)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  else()
    target_include_directories(${target} PUBLIC ${view})
  endif()
  list(TRANSFORM L_LAYERS PREPEND pagelark_)
  target_link_libraries(${target} PUBLIC ${L_LAYERS} ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  pagelark_forbid_gui(${target})
  set_property(GLOBAL APPEND PROPERTY PAGELARK_LAYERS ${target})
endfunction()

# pagelark_add_test(NAME name SOURCES ... [LIBS ...] [LABELS ...])
function(pagelark_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  pagelark_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE pagelark_test_support GTest::gtest ${T_LIBS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()
