# The dBase table reader: toolkit-free core (ktr_dbf) and its structure window, in Qt and Win32.
if(WIN32)
  set(KTR_DBF_FILEIO dbf/FileIoWin32.cpp)
else()
  set(KTR_DBF_FILEIO dbf/FileIoPosix.cpp)
endif()
add_library(ktr_dbf STATIC
  Zudbf.cpp ZudbfMoves.cpp ZudbfFields.cpp DispStruText.cpp
  dbf/Table.cpp dbf/Memo.cpp dbf/Ndx.cpp dbf/Names.cpp dbf/Values.cpp ${KTR_DBF_FILEIO}
)
target_include_directories(ktr_dbf PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ktr_dbf PUBLIC ktr_base)
target_link_libraries(ktr_components PUBLIC ktr_dbf)

if(KTR_WITH_QT)
  add_library(ktr_dbf_qt STATIC qt/DispStru.cpp qt/DispStru.h)
  target_include_directories(ktr_dbf_qt PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(ktr_dbf_qt PUBLIC ktr_dbf Qt6::Widgets)
endif()

if(WIN32)
  add_library(ktr_dbf_win32 STATIC
    win32/DispStru.cpp win32/DbfDialogs.cpp win32/MemoFont.cpp)
  target_include_directories(ktr_dbf_win32 PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(ktr_dbf_win32 PUBLIC ktr_dbf ktr_win32)
endif()
