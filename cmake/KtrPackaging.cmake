# Installation and packages (CPack): a Debian package of the Linux programs, a .zip of the
# Windows programs. scripts/package builds both and tries the installed package; the Windows
# installer (scripts/make-msi, ktr_ldr.wxs) holds what these install rules put in the .zip.
include(GNUInstallDirs)

if(WIN32)
  # The .zip: the programs (the desktop program ktr_ldr.exe among them) and their text side by
  # side in one folder.
  foreach(program ktr_ldr ktr_ldr_cli dbfview)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION .)
    endif()
  endforeach()
  install(FILES docs/windows/README.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  foreach(program ktr_ldr ktr_ldr_cli bootsim mkfirmware dbfview)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
      # Debian wants manual pages compressed; -n keeps the package reproducible.
      set(page ${PROJECT_SOURCE_DIR}/docs/man/${program}.1)
      set(gz ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
      add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND gzip -9n -c ${page} > ${gz}
        DEPENDS ${page} VERBATIM)
      list(APPEND _ktr_man_pages ${gz})
    endif()
  endforeach()
  add_custom_target(ktr_man_pages ALL DEPENDS ${_ktr_man_pages})
  install(FILES ${_ktr_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(TARGET ktr_ldr)
    install(FILES app/resources/ktr_ldr.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES app/resources/ktr_ldr.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
  endif()
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ktr-ldr) # the package's name

  set(CPACK_GENERATOR DEB)
  # A Debian package installs into /usr, whatever prefix the build folder was configured with
  # for `cmake --install`: the programs find out at run time that they are installed
  # (app/qt/Settings.cpp), so any build folder makes the package.
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

set(CPACK_PACKAGE_NAME ktr-ldr)
set(CPACK_PACKAGE_VENDOR "KTR_LDR")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KTR_LDR maintainers <maintainers@users.noreply.c-seed-fb4515c3.example>"
  CACHE STRING "The packages' maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware update loader for radio scanners")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # ktr-ldr_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # Qt 6, libstdc++ ... as dpkg-shlibdeps finds them
# Arial's metrics for the windows' fixed layouts; a Japanese face for the serial port's and the
# dBase reader's messages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-ipafont-gothic | fonts-noto-cjk")
# Below the summary line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "KTR_LDR brings new firmware to a radio scanner over a serial cable. The desktop
program ktr_ldr leads the scanner owner through the update box by box;
ktr_ldr_cli does the same from the command line.
.
Also included: bootsim, a boot-loader simulator on a pseudo-terminal for
rehearsing an update without a scanner; mkfirmware, which writes synthetic
firmware files; and dbfview, a viewer for dBase tables.")

include(CPack)
