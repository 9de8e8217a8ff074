# The Windows package: `cpack -G ZIP` in the windows build (the preset
# "windows" makes it). One folder, tevo-<version>-win64, to unpack where
# tevo is to live: tevo.exe, the README, the Task Scheduler task that a
# station's copy is made from, and the example settings and reports, which
# run from their own folder as `..\tevo.exe -c tevo.ini`. Its own component,
# so that `cmake --install` lays out its folders as everywhere else.
install(TARGETS tevo RUNTIME DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
install(FILES README.md packaging/windows/tevo-task.xml DESTINATION .
        COMPONENT windows EXCLUDE_FROM_ALL)
install(FILES examples/tevo.ini examples/data.metar DESTINATION examples
        COMPONENT windows EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tevo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tevo-${PROJECT_VERSION}-win64)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# Unpacked, one folder of the package's name.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The build is the tested Debug one; the package needs no debugging symbols.
set(CPACK_STRIP_FILES ON)
include(CPack)
