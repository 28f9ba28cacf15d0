# cmake -DMETAINFO=<file.metainfo.xml> -DVERSION=<x.y.z> -P CheckRelease.cmake
# Fails unless the first <release> of METAINFO (AppStream lists the newest first) has VERSION.
file(READ "${METAINFO}" metainfo)
string(REGEX MATCH "<release[^>]* version=\"([^\"]*)\"" release "${metainfo}")
if(NOT release)
  message(FATAL_ERROR "${METAINFO}: no <release> with a version")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR
    "${METAINFO}: newest release is ${CMAKE_MATCH_1} but the project version is ${VERSION}")
endif()
