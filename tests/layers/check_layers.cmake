# Fails when a file of the app library includes a header of a layer above its own.
# Run: cmake -DSOURCE_DIR=<repo>/app -P check_layers.cmake
# Layers from the bottom up; a file may include its own layer, those below it and the engine.
set(layers domain database operations presentation services widgets screens)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations)
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" own ${file})
  list(FIND layers ${own} own_rank)
  if(own_rank EQUAL -1)
    continue() # the composition root at the top may include every layer
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" target "${header}")
    list(FIND layers "${target}" target_rank)
    if(target_rank GREATER own_rank)
      list(APPEND violations "${file} includes ${header}")
    elseif(target_rank EQUAL -1 AND NOT target STREQUAL "engine" AND NOT header MATCHES "^(build_info\\.h|[a-z_]+\\.moc)$")
      list(APPEND violations "${file} includes ${header}, which belongs to no layer")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the layers (${layers}, bottom up):\n  ${text}")
endif()
