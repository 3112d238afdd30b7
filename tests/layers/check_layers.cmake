# Fails when a file of the app library breaks the layers:
#   - it includes a header of a layer above its own (or of no layer);
#   - it writes to the store (a transaction, or the store core's insert, update, deleteWhere or execute)
#     outside database/ and operations/, where every write of a user action belongs;
#   - it reaches the store's core from widgets/ or screens/, which read through named functions.
# Run: cmake -DSOURCE_DIR=<repo>/app -P check_layers.cmake
# Layers from the bottom up; a file may include its own layer, those below it and the engine.
set(layers domain database operations presentation services widgets screens)
set(writing_layers domain database operations)
set(no_core_layers widgets screens)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(not_word "(^|[^A-Za-z0-9_])")
set(store_write "${not_word}(transaction[ \t]*\\(|core(\\(\\))?[ \t]*(\\.|->)[ \t]*(insert|update|deleteWhere|execute|transaction)[^A-Za-z0-9_])")
set(core_call "${not_word}core[ \t]*\\([ \t]*\\)")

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

  list(FIND writing_layers ${own} writes_allowed)
  list(FIND no_core_layers ${own} core_forbidden)
  if(writes_allowed EQUAL -1 OR NOT core_forbidden EQUAL -1)
    file(STRINGS ${SOURCE_DIR}/${file} lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "//.*" "" code "${line}")
      if(writes_allowed EQUAL -1 AND code MATCHES "${store_write}")
        string(STRIP "${code}" code)
        list(APPEND violations "${file} writes to the store outside database/ and operations/: ${code}")
      elseif(NOT core_forbidden EQUAL -1 AND code MATCHES "${core_call}")
        string(STRIP "${code}" code)
        list(APPEND violations "${file} reaches the store's core from ${own}/: ${code}")
      endif()
    endforeach()
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Against the layers (${layers}, bottom up):\n  ${text}")
endif()
