# Helpers shared by every folder's CMakeLists.txt.

include(CheckLinkerFlag)

# Precompiled Qt (and GoogleTest) headers. Off by default under a compiler cache, which would
# not cache the sources that use them.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(rondel_pch_default OFF)
else()
  set(rondel_pch_default ON)
endif()
option(RONDEL_PCH "Precompile the Qt and GoogleTest headers of each library and test program" ${rondel_pch_default})

# lld, or else gold, links the large sanitized programs in a fraction of the default linker's time.
if(NOT DEFINED RONDEL_LINKER)
  set(RONDEL_LINKER "")
  foreach(linker IN ITEMS lld gold)
    check_linker_flag(CXX "-fuse-ld=${linker}" rondel_has_ld_${linker})
    if(rondel_has_ld_${linker})
      set(RONDEL_LINKER ${linker})
      break()
    endif()
  endforeach()
  set(RONDEL_LINKER "${RONDEL_LINKER}" CACHE STRING "Linker for -fuse-ld= (empty: the compiler's default)")
endif()
if(RONDEL_LINKER)
  add_link_options(-fuse-ld=${RONDEL_LINKER})
endif()

set(RONDEL_PCH_CORE <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QList> <QRegularExpression>
    <QString> <QStringList> <algorithm> <array> <functional> <memory> <vector>)
set(RONDEL_PCH_WIDGETS <QAction> <QDialog> <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton> <QVBoxLayout>
    <QWidget>)

# rondel_precompile(<target> [WIDGETS] [TEST])
function(rondel_precompile target)
  if(NOT RONDEL_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "WIDGETS;TEST" "" "" ${ARGN})
  set(headers ${RONDEL_PCH_CORE})
  if(ARG_WIDGETS)
    list(APPEND headers ${RONDEL_PCH_WIDGETS})
  endif()
  if(ARG_TEST)
    list(APPEND headers <gtest/gtest.h> ${PROJECT_SOURCE_DIR}/tests/common/QtPrinters.h)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(rondel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(RONDEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# rondel_library(NAME <target> [WIDGETS] LIBS <libs...>)
# One static library from every .cpp/.h of the calling folder.
function(rondel_library)
  cmake_parse_arguments(ARG "" "NAME" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources MATCHES "\\.cpp")
    return() # a folder without sources yet
  endif()
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
  rondel_warnings(${ARG_NAME})
  if("Qt6::Widgets" IN_LIST ARG_LIBS)
    rondel_precompile(${ARG_NAME} WIDGETS)
  else()
    rondel_precompile(${ARG_NAME})
  endif()
endfunction()

# rondel_test(NAME <target> LABEL <label> LIBS <libs...> [MAIN <main library>] [PROPERTIES ...])
# One test executable from every .cpp of the calling test folder. Each GoogleTest suite is one ctest
# test (one process running --gtest_filter=Suite.*), named after the suite; the suites are listed
# when the program is linked. PROPERTIES apply to every suite's test.
function(rondel_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL;MAIN" "LIBS;PROPERTIES" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN rondel_test_main)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources MATCHES "\\.cpp")
    return() # a folder without tests yet
  endif()
  add_executable(${ARG_NAME} ${sources} ${PROJECT_SOURCE_DIR}/tests/common/sanitizer_options.cpp)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} ${ARG_MAIN} GTest::gtest GTest::gmock)
  target_compile_definitions(${ARG_NAME} PRIVATE
    RONDEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RONDEL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  rondel_warnings(${ARG_NAME})
  # Every test source sees the same printers of Qt values (in the precompiled header, or included).
  if(RONDEL_PCH)
    if(ARG_MAIN STREQUAL "rondel_test_main_widgets")
      rondel_precompile(${ARG_NAME} WIDGETS TEST)
    else()
      rondel_precompile(${ARG_NAME} TEST)
    endif()
  else()
    target_compile_options(${ARG_NAME} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/common/QtPrinters.h)
  endif()

  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_suites.cmake")
  add_custom_command(TARGET ${ARG_NAME} POST_BUILD
    BYPRODUCTS "${suites_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${ARG_NAME}>"
            -D "WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "SUITES_FILE=${suites_file}"
            -D "TIMEOUT=60"
            -P "${PROJECT_SOURCE_DIR}/cmake/RondelSuites.cmake"
    VERBATIM)

  # Read by ctest: one test per listed suite. A whole suite skipped ends with 77 (see test_main.cpp).
  set(properties "")
  foreach(item IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[${suites_file}]==])
  include([==[${suites_file}]==])
  foreach(suite IN LISTS rondel_suites)
    add_test(\"\${suite}\" [==[$<TARGET_FILE:${ARG_NAME}>]==] \"--gtest_filter=\${suite}.*\")
    set_tests_properties(\"\${suite}\" PROPERTIES
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] LABELS [==[${ARG_LABEL}]==] SKIP_RETURN_CODE 77
     ${properties})
  endforeach()
else()
  add_test(${ARG_NAME}_NOT_BUILT ${ARG_NAME}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
