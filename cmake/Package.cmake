# Installing and packaging: the programs (veltrano, velconv, velcal) into bin/,
# velcal's private velcal-calendar into libexec/veltrano, veltrano's PDF
# drawing part (paper/) into lib/veltrano/modules, the manual pages into
# share/man/man1 (man/), the README, the copyright and the changelog into
# share/doc/veltrano, the reminder's systemd user unit into lib/systemd/user,
# the programs stripped; `cpack -G DEB` in the build directory makes
# veltrano_<version>_<arch>.deb from the same rules, its Depends computed
# from the binaries (dpkg-shlibdeps). Nothing else is installed.

# Installing and packaging take what was built and never build: cpack runs the
# install's preparation target, and the package test must not relink the
# programs that the tests beside it are running.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS veltrano velconv velcal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# velcal's private program (apps/CMakeLists.txt), where velcal looks for it.
install(TARGETS velcal-calendar RUNTIME DESTINATION ${VELCAL_CALENDAR_INSTALL_DIR})
# veltrano's PDF part, where it looks for it (paper/CMakeLists.txt); a part
# that is loaded, not run, so not executable.
install(TARGETS veltrano-paper LIBRARY DESTINATION ${PAPER_MODULE_INSTALL_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Installed programs are stripped the way Debian strips its own (the symbols
# and the compiler's .comment notes out: 0.2-0.5 MB instead of 10-12 MB),
# whether or not --strip was given; the build tree keeps the debug symbols.
foreach(program ${CMAKE_INSTALL_BINDIR}/veltrano ${CMAKE_INSTALL_BINDIR}/velconv ${CMAKE_INSTALL_BINDIR}/velcal
                ${VELCAL_CALENDAR_INSTALL_DIR}/velcal-calendar ${PAPER_MODULE_INSTALL_DIR}/veltrano-paper.so)
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\" COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9n -c changelog > changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The reminder's unit for systemd's user manager, in the user-unit directory
# under the prefix (/usr/lib/systemd/user from the package). Written at install
# time, so that ExecStart names velcal where this install (or cpack's) puts it.
set(remind_unit_template ${PROJECT_SOURCE_DIR}/packaging/veltrano-remind.service.in)
install(CODE "
  set(unit_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
  file(READ \"${remind_unit_template}\" unit)
  string(REPLACE \"@VELCAL@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/velcal\" unit \"\${unit}\")
  file(MAKE_DIRECTORY \"\${unit_dir}\")
  file(WRITE \"\${unit_dir}/veltrano-remind.service\" \"\${unit}\")
  file(CHMOD \"\${unit_dir}/veltrano-remind.service\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  message(STATUS \"Installing: \${unit_dir}/veltrano-remind.service\")
")

set(CPACK_PACKAGE_NAME veltrano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VENDOR "Veltrano developers")
set(CPACK_PACKAGE_CONTACT "Veltrano developers <veltrano@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen appointment book for an 80 x 25 terminal")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Veltrano keeps one record per calendar day, each with 65 quarter-hour lines.\n"
  "A main screen with a month calendar and a glance bar of the day, a day\n"
  "editor, search over every day, printing through the print spooler, an\n"
  "adding machine with a paper tape and repeat scheduling. Several copies can\n"
  "share one data directory, also on a network drive. velconv converts the\n"
  "previous version's day files; velcal lists, exports, imports and syncs the\n"
  "appointments from the command line (iCalendar, vdir, CalDAV through\n"
  "vdirsyncer).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PDF's monospace face with box drawing and Latin-1: a font, which shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client, vdirsyncer")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageModes.cmake)
include(CPack)
