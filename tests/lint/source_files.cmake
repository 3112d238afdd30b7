# The C++ files of the folders a lint script is given as -DSOURCE_DIRS=<dir>,<dir>: commas part the folders,
# since a semicolon would not survive the way through ctest.
function(lint_source_files out)
  if(NOT SOURCE_DIRS)
    message(FATAL_ERROR "SOURCE_DIRS is not set")
  endif()
  string(REPLACE "," ";" dirs "${SOURCE_DIRS}")
  set(files)
  foreach(dir ${dirs})
    file(GLOB_RECURSE found ${dir}/*.h ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
