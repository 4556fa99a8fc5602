# Helpers shared by every folder's CMakeLists.txt.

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
endfunction()

# rondel_test(NAME <target> LABEL <label> LIBS <libs...> [MAIN <main library>] [PROPERTIES ...])
# One test executable from every .cpp of the calling test folder; each test case is a ctest test.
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
  # Every test source sees the same printers of Qt values.
  target_compile_options(${ARG_NAME} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/common/QtPrinters.h)
  rondel_warnings(${ARG_NAME})
  # Test names hold the case name only, never a dump of the parameter's bytes.
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${ARG_LABEL} ${ARG_PROPERTIES})
endfunction()
