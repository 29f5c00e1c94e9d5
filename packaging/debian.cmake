# The Debian package of both programs, made by cpack from an installed tree
# (scripts/package.sh). Included from the top CMakeLists.txt.

include(${CMAKE_CURRENT_LIST_DIR}/gzip.cmake)

# The changelog's newest entry names the version being packaged; a new
# project version needs its entry.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog sorv_changelog_top LIMIT_COUNT 1)
string(REPLACE "." "\\." sorv_version_pattern ${PROJECT_VERSION})
if(NOT sorv_changelog_top MATCHES "^sorvane \\(${sorv_version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${sorv_changelog_top}\", "
                      "not with an entry for version ${PROJECT_VERSION}")
endif()

set(sorv_package_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/sorvane)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${sorv_package_docdir})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${PROJECT_BINARY_DIR}/packaging/changelog COPYONLY)
sorv_install_gzipped(${PROJECT_BINARY_DIR}/packaging/changelog ${sorv_package_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Sorvane developers <sorvane@sorvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sorvane edits Japanese text in Windows code page 932 (Shift-JIS): it loads and
saves plain text files and cipher files (.mqd), in which each character is
shifted by a key of one to ten half-width characters. Sorvread reads such a
cipher file with its key and saves the text as a plain text file.

A cipher file hides its text from a glance; it is no encryption, since a few
known characters give away the key.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The Qt libraries come from dpkg-shlibdeps. The linker cannot see the SVG
# image plugin that draws the icons nor the font the form names; without Qt's
# Japanese texts the standard buttons of the dialogs are in English, which is
# a poorer program but still one. The plugin's package is the one that holds
# the plugin of the Qt built against: libqt6svg6 on Debian 12, a package of
# its own on Debian 13.
find_package(Qt6QSvgPlugin CONFIG REQUIRED PATHS ${Qt6Gui_DIR} NO_DEFAULT_PATH)
get_target_property(sorv_svg_plugin Qt6::QSvgPlugin LOCATION)
execute_process(COMMAND dpkg-query -S ${sorv_svg_plugin}
                OUTPUT_VARIABLE sorv_svg_plugin_owner ERROR_VARIABLE sorv_svg_plugin_error
                RESULT_VARIABLE sorv_svg_plugin_status)
if(NOT sorv_svg_plugin_status EQUAL 0 OR NOT sorv_svg_plugin_owner MATCHES "^([^:, ]+)")
  message(FATAL_ERROR "No Debian package holds Qt's SVG image plugin ${sorv_svg_plugin}, "
                      "which the package must depend on: ${sorv_svg_plugin_error}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-mozc | ibus-mozc")

set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
