# R reads its package's version from DESCRIPTION before anything is built,
# so it is written there too: it must be the project's.
#   cmake -DVERSION=<project version> -DDESCRIPTION=<file> -P r_version.cmake
file(STRINGS ${DESCRIPTION} line REGEX "^Version:")
string(REGEX REPLACE "^Version: *" "" r_version "${line}")
if(NOT r_version STREQUAL VERSION)
  message(FATAL_ERROR "r/orvith/DESCRIPTION has version '${r_version}', the project ${VERSION}")
endif()
