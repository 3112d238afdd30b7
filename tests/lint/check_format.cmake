# Fails when a C++ file differs from what the repository's .clang-format makes of it.
# Run: cmake -DCLANG_FORMAT=<program> -DSOURCE_DIRS=<dir>,<dir> -P check_format.cmake

if(NOT SOURCE_DIRS OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "SOURCE_DIRS and CLANG_FORMAT are to be set")
endif()

set(files)
# Commas part the folders: a semicolon would not survive the way through ctest.
string(REPLACE "," ";" dirs "${SOURCE_DIRS}")
foreach(dir ${dirs})
  file(GLOB_RECURSE found ${dir}/*.h ${dir}/*.cpp)
  list(APPEND files ${found})
endforeach()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
                RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" drifted "${output}")
  list(TRANSFORM drifted REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "")
  list(REMOVE_DUPLICATES drifted)
  list(JOIN drifted "\n  " text)
  message(FATAL_ERROR "Not formatted as .clang-format says (clang-format -i fixes them):\n  ${text}")
endif()
