# House functions: one per kind of target. Every target gets the alias zv::<name>, and others
# link it through that alias.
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

# -pipe: the compiler hands its assembly to the assembler without a temporary file.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -pipe)
add_compile_definitions(QT_NO_FOREACH QT_DEPRECATED_WARNINGS_SINCE=0x050F00)

# mold, else gold, links these many shared libraries and programs several times faster than the
# default linker; each is taken only where the toolchain has it.
include(CheckLinkerFlag)
if(ZV_MOLD)
  check_linker_flag(CXX -fuse-ld=mold ZV_HAVE_MOLD)
endif()
if(ZV_MOLD AND ZV_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(ZV_GOLD)
  check_linker_flag(CXX -fuse-ld=gold ZV_HAVE_GOLD)
  if(ZV_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

if(ZV_SANITIZE)
  string(REPLACE ";" "," _zv_san "${ZV_SANITIZE}")
  add_compile_options(-fsanitize=${_zv_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_zv_san})
endif()

# Folders of the plug-in kinds below an application folder.
set(ZV_PLUGIN_DIR_image-ui plugins/image/ui)
set(ZV_PLUGIN_DIR_measure-ui plugins/measure/ui)
set(ZV_PLUGIN_DIR_measure-graphics plugins/measure/graphics)

# zv_declare_component(<name> <source dir> [DEPENDS <component> ...]): registers a component,
# the components it (or its tests) needs, and where it lives. zv_add_components() adds them.
function(zv_declare_component name dir)
  cmake_parse_arguments(A "" "" "DEPENDS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ZV_COMPONENT_LIST ${name})
  set_property(GLOBAL PROPERTY ZV_COMPONENT_DIR_${name} ${dir})
  set_property(GLOBAL PROPERTY ZV_COMPONENT_DEPENDS_${name} ${A_DEPENDS})
endfunction()

# zv_add_components(): adds the components that ZV_COMPONENTS selects together with everything
# they depend on, in declaration order, each with its tests (tests/<dir>) and benchmarks
# (bench/<name>).
function(zv_add_components)
  get_property(_all GLOBAL PROPERTY ZV_COMPONENT_LIST)
  if(ZV_COMPONENTS STREQUAL "all")
    set(_selected ${_all})
  else()
    set(_selected ${ZV_COMPONENTS})
    foreach(_c IN LISTS _selected)
      if(NOT _c IN_LIST _all)
        message(FATAL_ERROR "ZV_COMPONENTS: unknown component '${_c}'")
      endif()
    endforeach()
    set(_changed TRUE)
    while(_changed)
      set(_changed FALSE)
      foreach(_c IN LISTS _selected)
        get_property(_deps GLOBAL PROPERTY ZV_COMPONENT_DEPENDS_${_c})
        foreach(_d IN LISTS _deps)
          if(NOT _d IN_LIST _selected)
            list(APPEND _selected ${_d})
            set(_changed TRUE)
          endif()
        endforeach()
      endforeach()
    endwhile()
  endif()
  foreach(_c IN LISTS _all)
    if(NOT _c IN_LIST _selected)
      continue()
    endif()
    get_property(_dir GLOBAL PROPERTY ZV_COMPONENT_DIR_${_c})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      continue()
    endif()
    add_subdirectory(${CMAKE_SOURCE_DIR}/${_dir} ${CMAKE_BINARY_DIR}/${_dir})
    if(BUILD_TESTING AND EXISTS ${CMAKE_SOURCE_DIR}/tests/${_dir}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/tests/${_dir} ${CMAKE_BINARY_DIR}/tests/${_dir})
    endif()
    if(ZV_BUILD_BENCH AND EXISTS ${CMAKE_SOURCE_DIR}/bench/${_c}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/bench/${_c} ${CMAKE_BINARY_DIR}/bench/${_c})
    endif()
  endforeach()
endfunction()

function(_zv_rpath target subdir)
  file(RELATIVE_PATH _rel ${CMAKE_BINARY_DIR}/${subdir} ${CMAKE_BINARY_DIR}/lib)
  set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN/${_rel};$ORIGIN" INSTALL_RPATH "$ORIGIN/${_rel}")
endfunction()

# Compiles @p target with the precompiled headers of @p donor (ZV_PCH), all but its moc file:
# that is mostly empty (the sources include their moc output), and loading the headers would
# cost more than the file. With MOC, the moc file takes them too: the moc output of a class
# declared in a header alone (a plug-in's) includes Qt's headers and costs more without them.
function(_zv_pch target donor)
  if(ZV_PCH)
    if(NOT target STREQUAL donor)
      target_precompile_headers(${target} REUSE_FROM ${donor})
    endif()
    if(NOT "MOC" IN_LIST ARGN)
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()

# Compiles the sources of @p target in batches, each batch one compiler run (ZV_UNITY): every run
# maps the precompiled headers and parses the project's own headers anew, which costs more than
# most of these sources themselves. Names at file scope (anonymous namespaces, statics) must
# differ between the sources of one target; a source that cannot share a batch gets the source
# property SKIP_UNITY_BUILD_INCLUSION. GCC takes a batched source for a header, and warns of a
# class that holds a type of its anonymous namespace as it would in a header
# (-Wsubobject-linkage).
function(_zv_unity target)
  if(ZV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

function(_zv_numeric target)
  # Single or double precision, truncation and saturation are part of these results.
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()

# zv_add_contract(<name> <folder below include/> [LINK ...]): a header-only contract, zv::<name>.
function(zv_add_contract name folder)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  add_library(zvcontract_${name} INTERFACE)
  target_include_directories(zvcontract_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  target_link_libraries(zvcontract_${name} INTERFACE ${A_LINK})
  add_library(zv::${name} ALIAS zvcontract_${name})
endfunction()

# zv_add_library(<name> SOURCES ... [FORMS ...] [PUBLIC_LINK ...] [LINK ...] [NUMERIC])
# A shared library with a generated export header <name>_export.h and macro <NAME>_EXPORT.
# PUBLIC_LINK holds what its public headers include; LINK what only its sources use.
function(zv_add_library name)
  cmake_parse_arguments(A "NUMERIC" "" "SOURCES;FORMS;LINK;PUBLIC_LINK" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES} ${A_FORMS})
  add_library(zv::${name} ALIAS ${name})
  generate_export_header(${name} EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${name}_export.h)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LINK} PRIVATE ${A_LINK})
  if(A_FORMS)
    set_target_properties(${name} PROPERTIES AUTOUIC ON)
  endif()
  _zv_rpath(${name} lib)
  _zv_pch(${name} zvpch)
  _zv_unity(${name})
  if(A_NUMERIC)
    _zv_numeric(${name})
  endif()
endfunction()

# zv_add_standin(<name> ...): a stand-in for an outside library of the host, under
# platform/<name>/; the arguments are those of zv_add_library.
function(zv_add_standin name)
  zv_add_library(${name} ${ARGN})
endfunction()

# zv_add_hostside(<name> HEADERS ... <zv_add_library arguments>): a stand-in of the host's side,
# whose code (host/<name>/) works on the system's own objects. Its public headers, all that the
# system sees of it, lie below the system in platform/<name>/ and name the system's types by
# forward declaration only; HEADERS are named relative to that folder, the other arguments are
# those of zv_add_library.
function(zv_add_hostside name)
  cmake_parse_arguments(A "" "" "HEADERS;SOURCES;PUBLIC_LINK;LINK" ${ARGN})
  set(_face ${CMAKE_SOURCE_DIR}/platform/${name})
  list(TRANSFORM A_HEADERS PREPEND ${_face}/)
  zv_add_library(${name} SOURCES ${A_HEADERS} ${A_SOURCES} PUBLIC_LINK ${A_PUBLIC_LINK} LINK ${A_LINK})
  target_include_directories(${name} PUBLIC ${_face})
endfunction()

# zv_add_static(<name> SOURCES ... [FORMS ...] [PUBLIC_LINK ...] [LINK ...]): an internal static
# library (position-independent, so plug-ins can take it in), zv::<name>.
function(zv_add_static name)
  cmake_parse_arguments(A "" "" "SOURCES;FORMS;LINK;PUBLIC_LINK" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES} ${A_FORMS})
  add_library(zv::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LINK} PRIVATE ${A_LINK})
  if(A_FORMS)
    set_target_properties(${name} PROPERTIES AUTOUIC ON)
  endif()
  _zv_pch(${name} zvpch)
  _zv_unity(${name})
endfunction()

# zv_add_plugin(<name> TYPE image-ui|measure-ui|measure-graphics SOURCES ... [FORMS ...]
#               JSON <file> [LINK ...] [APPDIR <folder below the build>])
# A Qt plug-in (MODULE) built into <APPDIR>/plugins/<kind folder>; APPDIR defaults to bin, the
# folder of the programs that load it. The metadata file must exist.
function(zv_add_plugin name)
  cmake_parse_arguments(A "" "TYPE;JSON;APPDIR" "SOURCES;FORMS;LINK" ${ARGN})
  if(NOT DEFINED ZV_PLUGIN_DIR_${A_TYPE})
    message(FATAL_ERROR "zv_add_plugin(${name}): TYPE must be image-ui, measure-ui or measure-graphics")
  endif()
  if(NOT A_JSON OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${A_JSON})
    message(FATAL_ERROR "zv_add_plugin(${name}): metadata file '${A_JSON}' not found")
  endif()
  if(NOT A_APPDIR)
    set(A_APPDIR bin)
  endif()
  set(_dest ${A_APPDIR}/${ZV_PLUGIN_DIR_${A_TYPE}})
  add_library(${name} MODULE ${A_SOURCES} ${A_FORMS} ${A_JSON})
  add_library(zv::${name} ALIAS ${name})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  set_target_properties(${name} PROPERTIES
    AUTOUIC ON
    PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${_dest})
  # moc reads the metadata file; a change to it rebuilds the plug-in.
  set_property(SOURCE ${A_SOURCES} APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_JSON})
  _zv_rpath(${name} ${_dest})
  # The plug-in class with its metadata is declared in a header alone: its moc output is never empty.
  _zv_pch(${name} zvpch MOC)
  _zv_unity(${name})
endfunction()

# zv_program_mends(<target>): links the mends of the outside libraries (platform/qtmend) into the
# program @p target; every program of the tree has them.
function(zv_program_mends target)
  target_link_libraries(${target} PRIVATE zv::qtmend)
endfunction()

# zv_add_program(<name> SOURCES ... [LINK ...])
function(zv_add_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  zv_program_mends(${name})
  _zv_rpath(${name} bin)
  _zv_pch(${name} zvpch)
  _zv_unity(${name})
endfunction()

# Gives test @p name its private home and environment (plus @p env), its labels and its cost, and
# puts the executable target @p target into the build targets tests-all and tests-<label>. CTest
# starts the costlier tests first: on a fresh build it has no times of its own, and a long test
# started last would run alone at the end of the pass.
function(_zv_test_properties name target env labels cost)
  foreach(_label IN ITEMS all ${labels})
    if(NOT TARGET tests-${_label})
      add_custom_target(tests-${_label})
    endif()
    add_dependencies(tests-${_label} ${target})
  endforeach()
  set(_home ${CMAKE_BINARY_DIR}/testhome/${name})
  file(MAKE_DIRECTORY ${_home}/config ${_home}/data ${_home}/cache ${_home}/runtime)
  file(CHMOD ${_home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  # ThreadSanitizer asks for its shadow (several bytes for each byte the test touches) on huge
  # pages (no_huge_pages_for_shadow=0): on our virtual machines the first touches of 4 KB pages
  # cost the threaded tests about a quarter of their time. What it checks stays the same.
  set(_env
    QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 LC_ALL=C.UTF-8 ZV_TEST_MODE=1
    HOME=${_home} XDG_CONFIG_HOME=${_home}/config XDG_DATA_HOME=${_home}/data
    XDG_CACHE_HOME=${_home}/cache XDG_RUNTIME_DIR=${_home}/runtime TMPDIR=${_home}
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1:no_huge_pages_for_shadow=0
    ${env})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 600)
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
  if(cost)
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
endfunction()

# zv_test_code(<target>): compiles a test program or test helper with ZV_TEST_COMPILE_OPTIONS
# and, with ZV_PCH, the precompiled headers of zv::testcommon (instead of the libraries' ones);
# with ZV_MOC_OWN_INCLUDES, its moc reads the project's headers only (cmake/zvmoc.sh.in).
function(zv_test_code target)
  target_compile_options(${target} PRIVATE ${ZV_TEST_COMPILE_OPTIONS})
  _zv_pch(${target} zvtestcommon)
  _zv_unity(${target})
  if(ZV_MOC_OWN_INCLUDES)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/zvmoc)
  endif()
endfunction()

# A test program @p target of @p sources in the application folder @p appdir.
function(_zv_test_program target appdir numeric)
  add_executable(${target} ${ARGN})
  zv_test_code(${target})
  zv_program_mends(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${appdir})
  _zv_rpath(${target} ${appdir})
  if(numeric)
    _zv_numeric(${target})
  endif()
endfunction()

# Returns in @p var the program that holds the tests of the part of the tree (tests/<part>/...)
# of @p source with these properties, made on first use: the tests of one part that share
# an application folder, the numeric options and the ThreadSanitizer pass link into one program,
# and its sources compile in batches. Each program, its moc and its link cost more than most test
# sources themselves; the test to run is the program's first argument (ZVTest::runSuite).
function(_zv_test_suite var source appdir numeric labels)
  get_filename_component(_dir ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(_dir ${_dir} DIRECTORY)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${_dir})
  string(REGEX REPLACE "/.*" "" _part "${_rel}")
  set(_suite zvtests_${_part})
  if(numeric)
    string(APPEND _suite _numeric)
  endif()
  if("threaded" IN_LIST labels)
    string(APPEND _suite _threaded)
  endif()
  if(NOT appdir STREQUAL "bin")
    string(REGEX REPLACE "^bin/" "" _app "${appdir}")
    string(MAKE_C_IDENTIFIER "${_app}" _app)
    string(APPEND _suite _${_app})
  endif()
  if(NOT TARGET ${_suite})
    _zv_test_program(${_suite} ${appdir} "${numeric}" ${CMAKE_SOURCE_DIR}/tests/common/zvtestsuite.cpp)
    target_compile_definitions(${_suite} PRIVATE ZV_TEST_SUITE)
  endif()
  set(${var} ${_suite} PARENT_SCOPE)
endfunction()

# zv_add_test(<name> SOURCES ... [LINK ...] [DEFINES ...] [ARGS ...] [ENV VAR=value ...] [LABELS ...]
#             [PLUGINS ...] [APPDIR <folder below the build>] [COST <seconds>] [NUMERIC] [STANDALONE])
# One Qt Test class (its source registers it with ZV_TEST_MAIN, and is named after the test), run
# by CTest headless with private configuration and home folders, with the arguments @p ARGS (test
# functions, say). With ZV_TEST_SUITES the class links into its part's test program (see
# _zv_test_suite); STANDALONE, or without ZV_TEST_SUITES, it is a program of its own, named after
# the test: for a test with its own main() or one that starts its own program again.
# DEFINES are compile definitions of the test's program. COST is about how long the test runs
# under AddressSanitizer on one core, for a test that takes ten seconds or more.
# PLUGINS names the plug-in targets the test loads (built before it); APPDIR gives the test an
# application folder of its own (default bin), below which its plug-in folders lie. Each label
# gets a build target tests-<label> that builds its tests; every test is in tests-all.
function(zv_add_test name)
  cmake_parse_arguments(A "NUMERIC;STANDALONE" "APPDIR;COST" "SOURCES;LINK;DEFINES;ARGS;ENV;LABELS;PLUGINS" ${ARGN})
  if(NOT A_APPDIR)
    set(A_APPDIR bin)
  endif()
  if(ZV_TEST_SUITES AND NOT A_STANDALONE)
    list(GET A_SOURCES 0 _source)
    _zv_test_suite(_target ${_source} ${A_APPDIR} "${A_NUMERIC}" "${A_LABELS}")
    set(_command ${_target} ${name})
    target_sources(${_target} PRIVATE ${A_SOURCES})
  else()
    set(_target ${name})
    set(_command ${name})
    _zv_test_program(${name} ${A_APPDIR} "${A_NUMERIC}" ${A_SOURCES})
  endif()
  target_link_libraries(${_target} PRIVATE zv::testcommon ${A_LINK})
  if(A_DEFINES)
    target_compile_definitions(${_target} PRIVATE ${A_DEFINES})
  endif()
  if(A_PLUGINS)
    add_dependencies(${_target} ${A_PLUGINS})
  endif()
  set_property(GLOBAL PROPERTY ZV_TEST_COMMAND_${name} ${_command})
  add_test(NAME ${name} COMMAND ${_command} ${A_ARGS})
  _zv_test_properties(${name} ${_target} "${A_ENV}" "${A_LABELS}" "${A_COST}")
endfunction()

# zv_add_test_run(<name> TEST <test> [ARGS ...] [ENV VAR=value ...] [LABELS ...] [COST <seconds>])
# Runs an existing test once more as test <name>, with its own private home, the arguments
# @p ARGS and the extra environment @p ENV (another screen density, say).
function(zv_add_test_run name)
  cmake_parse_arguments(A "" "TEST;COST" "ARGS;ENV;LABELS" ${ARGN})
  get_property(_command GLOBAL PROPERTY ZV_TEST_COMMAND_${A_TEST})
  if(NOT _command)
    message(FATAL_ERROR "zv_add_test_run(${name}): no test '${A_TEST}'")
  endif()
  list(GET _command 0 _target)
  add_test(NAME ${name} COMMAND ${_command} ${A_ARGS})
  _zv_test_properties(${name} ${_target} "${A_ENV}" "${A_LABELS}" "${A_COST}")
endfunction()

# zv_add_bench(<name> SOURCES ... [LINK ...]): a Google Benchmark program, run by hand.
function(zv_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark zv::benchcommon ${A_LINK})
  zv_program_mends(${name})
  _zv_rpath(${name} bin)
  _zv_numeric(${name})
endfunction()
