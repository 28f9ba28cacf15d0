# cmake -DCHANGELOG=<changelog> -DVERSION=<x.y.z> -P CheckChangelog.cmake
# Fails unless the first entry of the Debian changelog CHANGELOG (newest first) is for VERSION.
file(STRINGS "${CHANGELOG}" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^quorlane \\(([^)]*)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: the first line is not an entry of quorlane: ${first_line}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR
    "${CHANGELOG}: newest entry is ${CMAKE_MATCH_1} but the project version is ${VERSION}")
endif()
