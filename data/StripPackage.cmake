# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the installed tree before it is packed: removes the
# .comment and .note sections, which CPACK_STRIP_FILES leaves, from the programs, as Debian's own
# packages have them. CPACK_QUORLANE_STRIP is the strip of the build.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "StripPackage: no program in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(
    COMMAND "${CPACK_QUORLANE_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
