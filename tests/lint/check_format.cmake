# Fails when a C++ file differs from what the repository's .clang-format makes of it.
# Run: cmake -DCLANG_FORMAT=<program> -DSOURCE_DIRS=<dir>,<dir> -P check_format.cmake

include(${CMAKE_CURRENT_LIST_DIR}/source_files.cmake)

if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "CLANG_FORMAT is not set")
endif()
lint_source_files(files)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
                RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" drifted "${output}")
  list(TRANSFORM drifted REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "")
  list(REMOVE_DUPLICATES drifted)
  list(JOIN drifted "\n  " text)
  message(FATAL_ERROR "Not formatted as .clang-format says (clang-format -i fixes them):\n  ${text}")
endif()
