# Imported targets opencv_<module> for the OpenCV modules the project uses. Debian ships the
# CMake package configuration only with the all-modules package, so the modules are located here.
find_path(ZV_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(_m core imgproc imgcodecs videoio ${ZV_OPENCV_EXTRA_MODULES})
  if(NOT TARGET opencv_${_m})
    find_library(ZV_OPENCV_${_m}_LIBRARY opencv_${_m} REQUIRED)
    add_library(opencv_${_m} SHARED IMPORTED)
    set_target_properties(opencv_${_m} PROPERTIES
      IMPORTED_LOCATION ${ZV_OPENCV_${_m}_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${ZV_OPENCV_INCLUDE_DIR})
  endif()
endforeach()
