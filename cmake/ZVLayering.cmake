# cmake -DROOT=<source tree> -P ZVLayering.cmake: fails when an include crosses the layering,
# bottom to top: include/ (contracts) and utilities/; platform/ (stand-ins of outside libraries);
# the system (plugins/, composition/, measurement/, workspace/, splash/); host/. A contract
# includes only contracts, a stand-in under platform/ nothing of the system or the host, and the
# system nothing of the host. An include is placed by the folders that hold a header of its name;
# names found nowhere in the tree (Qt, OpenCV, generated headers) are not checked.
cmake_minimum_required(VERSION 3.19)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P ZVLayering.cmake")
endif()

set(_zones include utilities platform plugins composition measurement workspace splash host)
set(_system plugins composition measurement workspace splash)

# The layer of a top-level folder.
function(_zv_layer folder out)
  if(folder IN_LIST _system)
    set(${out} system PARENT_SCOPE)
  elseif(folder STREQUAL "utilities")
    set(${out} include PARENT_SCOPE)  # bedrock may be used wherever a contract may
  else()
    set(${out} ${folder} PARENT_SCOPE)
  endif()
endfunction()

# Layers whose headers a file of each layer may include.
set(_may_include   include)
set(_may_platform  include platform)
set(_may_system    include platform system)
set(_may_host      include platform system host)

set(_files)
foreach(_z IN LISTS _zones)
  if(IS_DIRECTORY ${ROOT}/${_z})
    file(GLOB_RECURSE _found RELATIVE ${ROOT} ${ROOT}/${_z}/*.h ${ROOT}/${_z}/*.hpp ${ROOT}/${_z}/*.cpp)
    list(APPEND _files ${_found})
  endif()
endforeach()

# Header name -> the layers holding a header of that name.
foreach(_f IN LISTS _files)
  if(_f MATCHES "\\.(h|hpp)$")
    get_filename_component(_name ${_f} NAME)
    string(REGEX MATCH "^[^/]+" _top ${_f})
    _zv_layer(${_top} _layer)
    string(MAKE_C_IDENTIFIER "${_name}" _key)
    list(APPEND _where_${_key} ${_layer})
    list(REMOVE_DUPLICATES _where_${_key})
  endif()
endforeach()

set(_faults)
foreach(_f IN LISTS _files)
  string(REGEX MATCH "^[^/]+" _top ${_f})
  _zv_layer(${_top} _layer)
  set(_allowed ${_may_${_layer}})
  file(STRINGS ${ROOT}/${_f} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" _inc "${_line}")
    get_filename_component(_name "${_inc}" NAME)
    string(MAKE_C_IDENTIFIER "${_name}" _key)
    if(NOT DEFINED _where_${_key})
      continue()
    endif()
    # A name held by an allowed layer is taken from there.
    set(_ok FALSE)
    foreach(_l IN LISTS _where_${_key})
      if(_l IN_LIST _allowed)
        set(_ok TRUE)
      endif()
    endforeach()
    if(NOT _ok)
      string(REPLACE ";" ", " _held "${_where_${_key}}")
      list(APPEND _faults "  ${_f} (${_layer}) includes \"${_inc}\" (${_held})")
    endif()
  endforeach()
endforeach()

list(LENGTH _files _count)
if(_faults)
  string(REPLACE ";" "\n" _text "${_faults}")
  message(FATAL_ERROR "Includes against the layering (include, platform, system, host):\n${_text}")
endif()
message(STATUS "Layering kept in ${_count} files")
