# Installation of the suite in the GNU folder layout, its desktop integration (menu entries, icons, MIME
# types, AppStream, udev, man pages) and the Debian package made by `cpack -G DEB`.
#
#   bin/                      Fenmark, Pondra, Quorvex, jettool, gaugesim, balancesim
#   lib/<multiarch>/instrument-suite/  libEasyUSB23xx.so, libfilter.so (private: found through the
#                             programs' RPATH)
#   libexec/quorvex/          tevo, the port monitor's capture helper
#   share/pondra/             english.dll, chinese.dll
#   share/quorvex/            Language/*.ini
#   share/applications, icons/hicolor, mime/packages, metainfo, man/man1, doc/instrument-suite
#   share/doc/instrument-suite/manual/  the user manuals and their pictures (doc/manual), opened by Help
#   lib/udev/rules.d/         access to the gauge for the user at the seat
#
# An installed program finds its shipped files through suite/program_folders.h and writes only into the
# user's folders. Only the modules that are configured are installed.
include(GNUInstallDirs)

set(SUITE_PACKAGE_NAME instrument-suite)
# The private libraries' folder carries the multiarch name where the system has one (Debian), whatever the
# prefix: lib/x86_64-linux-gnu/instrument-suite.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(SUITE_PRIVATE_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/${SUITE_PACKAGE_NAME}")
else()
  set(SUITE_PRIVATE_LIBDIR "lib/${SUITE_PACKAGE_NAME}")
endif()
set(packaging "${PROJECT_SOURCE_DIR}/packaging")

# Programs and tools.
set(suite_programs)
foreach(target Fenmark Pondra Quorvex jettool gaugesim balancesim)
  if(TARGET ${target})
    list(APPEND suite_programs ${target})
  endif()
endforeach()
install(TARGETS ${suite_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The suite's own shared libraries stay private to it: the programs find them by a path relative to
# themselves, so an installation can be moved and a DESTDIR copy runs as it is.
file(RELATIVE_PATH bin_to_private "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${SUITE_PRIVATE_LIBDIR}")
foreach(target EasyUSB23xx filter)
  if(TARGET ${target})
    install(TARGETS ${target} LIBRARY DESTINATION ${SUITE_PRIVATE_LIBDIR} NAMELINK_SKIP)
  endif()
endforeach()
foreach(target Fenmark Pondra)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_private}")
  endif()
endforeach()

set(suite_desktop_programs)
if(TARGET Fenmark)
  list(APPEND suite_desktop_programs Fenmark)
endif()
if(TARGET Pondra)
  list(APPEND suite_desktop_programs Pondra)
  install(FILES "${PONDRA_BUNDLE_DIR}/english.dll" "${PONDRA_BUNDLE_DIR}/chinese.dll"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/pondra)
endif()
if(TARGET Quorvex)
  list(APPEND suite_desktop_programs Quorvex)
  install(TARGETS tevo RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorvex)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/quorvex/app/Language" DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvex
          FILES_MATCHING PATTERN "*.ini")
endif()

# Menu entries, AppStream data and icons of the programs; the MIME types and their icons.
find_program(RSVG_CONVERT rsvg-convert)
set(suite_icon_sizes 16 24 32 48 64 128 256)
set(suite_rendered_icons)
function(suite_install_icon name context)
  set(svg "${packaging}/icons/${name}.svg")
  install(FILES "${svg}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${context})
  if(NOT RSVG_CONVERT)
    return()
  endif()
  foreach(size IN LISTS suite_icon_sizes)
    set(png "${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/${context}/${name}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/${context}"
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o "${png}" "${svg}"
      DEPENDS "${svg}" VERBATIM)
    install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${context})
    list(APPEND suite_rendered_icons "${png}")
  endforeach()
  set(suite_rendered_icons ${suite_rendered_icons} PARENT_SCOPE)
endfunction()
if(NOT RSVG_CONVERT)
  message(WARNING "rsvg-convert (librsvg2-bin) not found: only the scalable icons are installed")
endif()

foreach(program IN LISTS suite_desktop_programs)
  set(id org.instrumentsuite.${program})
  install(FILES "${packaging}/desktop/${id}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES "${packaging}/metainfo/${id}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  suite_install_icon(${id} apps)
endforeach()
if(TARGET Fenmark OR TARGET Pondra)
  install(FILES "${packaging}/mime/${SUITE_PACKAGE_NAME}.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  suite_install_icon(application-x-rmdfile mimetypes)
  suite_install_icon(application-x-pondra-series mimetypes)
endif()
if(TARGET Fenmark)
  # Configured with the gauge's ids (EASYUSB23XX_VENDOR_ID, EASYUSB23XX_PRODUCT_ID).
  configure_file("${packaging}/udev/70-${SUITE_PACKAGE_NAME}-gauge.rules.in"
                 "${CMAKE_BINARY_DIR}/packaging/udev/70-${SUITE_PACKAGE_NAME}-gauge.rules" @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/packaging/udev/70-${SUITE_PACKAGE_NAME}-gauge.rules"
          DESTINATION lib/udev/rules.d)
endif()

# Manual pages, compressed as Debian wants them.
find_program(GZIP gzip REQUIRED)
set(suite_man_pages)
foreach(program IN LISTS suite_programs)
  set(page "${CMAKE_BINARY_DIR}/packaging/man/${program}.1.gz")
  add_custom_command(OUTPUT "${page}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/packaging/man"
    COMMAND ${GZIP} -9n -c "${packaging}/man/${program}.1" > "${page}"
    DEPENDS "${packaging}/man/${program}.1")
  install(FILES "${page}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND suite_man_pages "${page}")
endforeach()

# Copyright and change log where Debian looks for them.
set(changelog "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz")
add_custom_command(OUTPUT "${changelog}"
  COMMAND ${GZIP} -9n -c "${packaging}/debian/changelog" > "${changelog}"
  DEPENDS "${packaging}/debian/changelog")
install(FILES "${packaging}/debian/copyright" "${changelog}"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${SUITE_PACKAGE_NAME})

add_custom_target(suite_packaging_files ALL DEPENDS ${suite_rendered_icons} ${suite_man_pages} "${changelog}")

# The Debian package: one package holding the whole suite, its dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SUITE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR "Instrument suite developers")
set(CPACK_PACKAGE_CONTACT "Instrument suite developers <suite@instrumentsuite.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "force gauge, balance and serial terminal programs for the lab")
# CPack indents each line of the long description and turns empty lines into " .".
set(CPACK_PACKAGE_DESCRIPTION "Desktop programs for workshop and laboratory instruments:

 * Fenmark reads a USB force gauge, records tests as curves into a test
   library, charts, prints and exports them;
 * Pondra takes readings from balances and gauges over serial lines or
   TCP/IP, keeps them as series and types them into other programs;
 * Quorvex is a serial terminal with a port monitor.

Also included: jettool for Jet 4.0 database files, and the instrument
simulators gaugesim and balancesim.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its X11 and Wayland platform plugins at run time (Pondra is a native client on a Wayland
# desktop), and the SVG icon engine that draws the programs' own toolbar and menu icons (common/icons);
# dpkg-shlibdeps cannot see plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland")
if(EXISTS "${PROJECT_SOURCE_DIR}/common/icons")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6svg6")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-wqy-microhei, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(BUILD_TESTING)
  # Installs into a DESTDIR and checks the layout, the desktop files, the MIME types and that each
  # program starts from there without writing into the installation.
  add_test(NAME install_layout
    COMMAND "${packaging}/tests/install-layout.sh" "${CMAKE_BINARY_DIR}" "${suite_desktop_programs}"
            "${SUITE_PRIVATE_LIBDIR}")
  set_tests_properties(install_layout PROPERTIES LABELS "install;x11" TIMEOUT 180)
  # The hand-written man pages name every option and command the tools have.
  add_test(NAME man_pages COMMAND "${packaging}/tests/man-pages.sh" "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(man_pages PROPERTIES LABELS install)
  if(TARGET Fenmark AND TARGET Pondra AND TARGET Quorvex)
    # Makes the package and checks it with lintian (errors fail, warnings are printed).
    add_test(NAME install_package COMMAND "${packaging}/tests/package-lint.sh" "${CMAKE_BINARY_DIR}")
    set_tests_properties(install_package PROPERTIES LABELS install TIMEOUT 300)
  endif()
endif()

# apt install of the package into a bare Debian 12 and a start of each program there: needs root, the
# network and about ten minutes, so it is registered only on request (label install-chroot).
option(SUITE_CHROOT_TEST "Register the install_chroot test (root, network, mmdebstrap)" OFF)
if(BUILD_TESTING AND SUITE_CHROOT_TEST AND TARGET Fenmark AND TARGET Pondra AND TARGET Quorvex)
  add_test(NAME install_chroot COMMAND "${packaging}/tests/chroot-install.sh" "${CMAKE_BINARY_DIR}")
  set_tests_properties(install_chroot PROPERTIES LABELS install-chroot TIMEOUT 1800 SKIP_RETURN_CODE 77)
endif()
