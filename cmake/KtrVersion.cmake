# ktr_add_version_resource(TARGET DESCRIPTION [MANIFEST FILE]): on Windows, the program's version
# resource, made from the project's version like the version header of the other platforms, and
# the manifest FILE with it (a program whose own .rc holds its manifest gives none).
function(ktr_add_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "MANIFEST" "" ${ARGN})
  set(KTR_RC_NAME ${target})
  set(KTR_RC_DESCRIPTION "${description}")
  set(KTR_RC_MANIFEST "")
  if(ARG_MANIFEST)
    set(KTR_RC_MANIFEST "1 24 \"${ARG_MANIFEST}\"") # CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  if(ARG_MANIFEST)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ARG_MANIFEST})
  endif()
endfunction()
