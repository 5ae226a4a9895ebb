# The fuzz targets' sources and what they link: shared by the fuzzers (fuzz/CMakeLists.txt) and
# the replay of saved inputs in the normal test suite (tests/fuzz/).
set(KTR_FUZZ_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CodecLineFuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirmwareFileFuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReplyLinesFuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BootsimLinesFuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenizerFuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DbfFuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniFileFuzz.cpp
)
set(KTR_FUZZ_LIBS ktr_codec ktr_update bootsim_lib ktr_components ktr_dbf ktr_inifile)

# The targets' names and entry functions, as fuzz/FuzzTargets.h lists them: name;Function;...
file(READ ${CMAKE_CURRENT_LIST_DIR}/FuzzTargets.h _ktr_fuzz_header)
string(REGEX MATCHALL "[ \t]X\\([a-z_]+, [A-Za-z]+\\)" _ktr_fuzz_rows "${_ktr_fuzz_header}")
set(KTR_FUZZ_TARGETS "")
foreach(row ${_ktr_fuzz_rows})
  string(REGEX REPLACE "^[ \t]X\\(([a-z_]+), ([A-Za-z]+)\\)$" "\\1;\\2" pair "${row}")
  list(APPEND KTR_FUZZ_TARGETS ${pair})
endforeach()
