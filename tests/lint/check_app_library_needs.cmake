# Fails when the app library needs, at its loading, a library that only its modules may load: Qt's
# network library (with Kerberos, proxies and resolvers) and the Lottie renderer are loaded at their first
# use (app/services/platform/app_modules.h), not by every start.
# Run: cmake -DOBJDUMP=<program> -DLIBRARY=<libbrambleworx_app.so> -P check_app_library_needs.cmake

if(NOT OBJDUMP OR NOT LIBRARY)
  message(FATAL_ERROR "OBJDUMP and LIBRARY must be set")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
if(NOT needed)
  message(FATAL_ERROR "${LIBRARY} names no library it needs: not the app library?")
endif()
set(forbidden)
foreach(entry ${needed})
  if(entry MATCHES "libQt6Network|libQCoro6Network|librlottie")
    string(REGEX REPLACE "NEEDED +" "" name "${entry}")
    list(APPEND forbidden ${name})
  endif()
endforeach()
if(forbidden)
  list(JOIN forbidden ", " text)
  message(FATAL_ERROR "The app library loads ${text} at every start; only its modules may need them.")
endif()
