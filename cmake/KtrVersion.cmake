# ktr_add_version_resource(TARGET DESCRIPTION): on Windows, the program's version resource, made
# from the project's version like the version header of the other platforms.
function(ktr_add_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(KTR_RC_NAME ${target})
  set(KTR_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
