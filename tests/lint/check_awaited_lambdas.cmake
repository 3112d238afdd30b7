# Fails when a lambda that captures by value stands inside a co_await expression: g++ 12 destroys such a
# temporary twice, so a captured QPointer, std::function or shared_ptr is released twice. Build the
# callable into a variable first and await with it. Captures by reference and `this` are harmless.
# Run: cmake -DSOURCE_DIRS=<dir>,<dir> -P check_awaited_lambdas.cmake

include(${CMAKE_CURRENT_LIST_DIR}/source_files.cmake)

lint_source_files(files)
set(violations)
foreach(file ${files})
  file(READ ${file} text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}") # comments may name co_await
  string(FIND "${text}" "co_await" at)
  while(NOT at EQUAL -1)
    string(SUBSTRING "${text}" ${at} -1 rest)
    # Up to the first semicolon: a lambda that starts inside the expression has its introducer there.
    string(FIND "${rest}" ";" end)
    string(SUBSTRING "${rest}" 0 ${end} expression)
    string(REGEX MATCHALL "\\[[^]\\[]*\\][ \t\r\n]*(\\(|\\{|mutable|->)" introducers "${expression}")
    foreach(introducer ${introducers})
      string(REGEX REPLACE "^\\[([^]]*)\\].*" "\\1" captures "${introducer}")
      string(REPLACE "," ";" captures "${captures}")
      foreach(capture ${captures})
        string(STRIP "${capture}" capture)
        if(NOT capture STREQUAL "" AND NOT capture STREQUAL "this" AND NOT capture MATCHES "^&")
          list(APPEND violations "${file}: co_await with a lambda capturing '${capture}' by value")
        endif()
      endforeach()
    endforeach()
    string(SUBSTRING "${rest}" 8 -1 rest)
    string(FIND "${rest}" "co_await" next)
    if(next EQUAL -1)
      set(at -1)
    else()
      math(EXPR at "${at} + 8 + ${next}")
    endif()
  endwhile()
endforeach()

if(violations)
  list(JOIN violations "\n" report)
  message(FATAL_ERROR "Lambdas captured by value inside co_await:\n${report}")
endif()
