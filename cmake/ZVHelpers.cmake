# House functions: one per kind of target.
include(GenerateExportHeader)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_AUTOMOC ON)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_SKIP_BUILD_RPATH OFF)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
add_compile_definitions(QT_NO_FOREACH QT_DEPRECATED_WARNINGS_SINCE=0x050F00)

if(ZV_SANITIZE)
  string(REPLACE ";" "," _zv_san "${ZV_SANITIZE}")
  add_compile_options(-fsanitize=${_zv_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_zv_san})
endif()

# zv_component(<name> <source dir>): adds a component's source folder together with its
# tests (tests/<dir>) and benchmarks (bench/<name>) when it is selected by ZV_COMPONENTS.
function(zv_component name dir)
  if(NOT ZV_COMPONENTS STREQUAL "all" AND NOT name IN_LIST ZV_COMPONENTS)
    return()
  endif()
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    return()
  endif()
  add_subdirectory(${dir})
  if(BUILD_TESTING AND EXISTS ${CMAKE_SOURCE_DIR}/tests/${dir}/CMakeLists.txt)
    add_subdirectory(tests/${dir})
  endif()
  if(ZV_BUILD_BENCH AND EXISTS ${CMAKE_SOURCE_DIR}/bench/${name}/CMakeLists.txt)
    add_subdirectory(bench/${name})
  endif()
endfunction()

function(_zv_rpath target subdir)
  file(RELATIVE_PATH _rel ${CMAKE_BINARY_DIR}/${subdir} ${CMAKE_BINARY_DIR}/lib)
  set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN/${_rel};$ORIGIN" INSTALL_RPATH "$ORIGIN/${_rel}")
endfunction()

function(_zv_numeric target)
  # Single or double precision, truncation and saturation are part of these results.
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()

# zv_add_library(<name> SOURCES ... [LINK ...] [PRIVATE_LINK ...] [NUMERIC])
# A shared library with a generated export header <name>_export.h and macro <NAME>_EXPORT.
function(zv_add_library name)
  cmake_parse_arguments(A "NUMERIC" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  generate_export_header(${name} EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${name}_export.h)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINK} PRIVATE ${A_PRIVATE_LINK})
  _zv_rpath(${name} lib)
  if(A_NUMERIC)
    _zv_numeric(${name})
  endif()
endfunction()

# zv_add_standin(<name> SOURCES ... [LINK ...]): a stand-in for an outside library of the host.
function(zv_add_standin name)
  zv_add_library(${name} ${ARGN})
endfunction()

# zv_add_plugin(<name> DEST plugins/image/ui SOURCES ... [LINK ...]): a Qt plug-in (MODULE).
function(zv_add_plugin name)
  cmake_parse_arguments(A "" "DEST" "SOURCES;LINK" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/${A_DEST})
  _zv_rpath(${name} bin/${A_DEST})
endfunction()

# zv_add_program(<name> SOURCES ... [LINK ...])
function(zv_add_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  _zv_rpath(${name} bin)
endfunction()

# zv_add_test(<name> SOURCES ... [LINK ...] [ENV VAR=value ...] [NUMERIC])
# One Qt Test executable run by CTest headless with private configuration and home folders.
function(zv_add_test name)
  cmake_parse_arguments(A "NUMERIC" "" "SOURCES;LINK;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE zvtestcommon ${A_LINK})
  _zv_rpath(${name} bin)
  if(A_NUMERIC)
    _zv_numeric(${name})
  endif()
  set(_home ${CMAKE_BINARY_DIR}/testhome/${name})
  file(MAKE_DIRECTORY ${_home}/config ${_home}/data ${_home}/cache ${_home}/runtime)
  file(CHMOD ${_home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  add_test(NAME ${name} COMMAND ${name})
  set(_env
    QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 LC_ALL=C.UTF-8
    HOME=${_home} XDG_CONFIG_HOME=${_home}/config XDG_DATA_HOME=${_home}/data
    XDG_CACHE_HOME=${_home}/cache XDG_RUNTIME_DIR=${_home}/runtime TMPDIR=${_home}
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1
    ${A_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 600)
endfunction()

# zv_add_bench(<name> SOURCES ... [LINK ...]): a Google Benchmark program, run by hand.
function(zv_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark zvbenchcommon ${A_LINK})
  _zv_rpath(${name} bin)
  _zv_numeric(${name})
endfunction()
