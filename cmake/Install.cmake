# Installation, the Debian package, and the Windows resources of the program file.
include(GNUInstallDirs)

# The desktop entry and the AppStream record are named after this id; the icon keeps
# the program's own name.
set(PLAQO_APP_ID io.github.quillmoor.plaqo)
set(plaqo_resources ${CMAKE_SOURCE_DIR}/resources)
set(plaqo_packaging ${CMAKE_SOURCE_DIR}/packaging)

# The version record in plaqo.rc is written out by hand; keep it in step with the project.
file(STRINGS ${plaqo_resources}/plaqo.rc rc_fileversion REGEX "^FILEVERSION ")
string(REPLACE "." "," project_version_rc "${PROJECT_VERSION}")
if(NOT rc_fileversion STREQUAL "FILEVERSION ${project_version_rc}")
    message(WARNING "resources/plaqo.rc says '${rc_fileversion}', the project is ${PROJECT_VERSION}")
endif()

# The icon files must be what resources/make-icon.py draws, and the Windows resource
# script must compile (with the MinGW resource compiler, where there is one).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
    add_test(NAME tst_icon COMMAND Python3::Interpreter ${plaqo_resources}/make-icon.py --check)
endif()
find_program(PLAQO_WINDRES NAMES x86_64-w64-mingw32-windres windres)
if(PLAQO_WINDRES)
    add_test(NAME tst_winres
        COMMAND ${PLAQO_WINDRES} -I ${plaqo_resources} -i ${plaqo_resources}/plaqo.rc
                -O coff -o ${CMAKE_BINARY_DIR}/plaqo-rc-check.o)
endif()

if(WIN32 AND TARGET plaqo)
    target_sources(plaqo PRIVATE ${plaqo_resources}/plaqo.rc)
    # windres looks for the icon along the include path, not beside the .rc file.
    set_source_files_properties(${plaqo_resources}/plaqo.rc TARGET_DIRECTORY plaqo PROPERTIES
        INCLUDE_DIRECTORIES ${plaqo_resources}
        OBJECT_DEPENDS ${plaqo_resources}/plaqo.ico)
endif()

foreach(program IN ITEMS plaqo plaqo-editor)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

if(WIN32 OR APPLE)
    return()
endif()

install(FILES ${plaqo_packaging}/plaqo.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${PLAQO_APP_ID}.desktop)
install(FILES ${plaqo_packaging}/${PLAQO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Every size is drawn for itself by resources/make-icon.py; the 32 x 32 one is the
# program's own 16-colour icon.
install(FILES ${plaqo_resources}/plaqo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
foreach(size IN ITEMS 16 24 48 64 128 256)
    install(FILES ${plaqo_resources}/plaqo-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME plaqo.png)
endforeach()

# Manual pages go in compressed, as Debian wants them (gzip -n: no name or time stamp,
# so the package is the same on every build).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(man_pages)
foreach(page IN ITEMS plaqo.1 plaqo-editor.1)
    set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND sh -c "'${GZIP_EXECUTABLE}' -9 -n -c '${plaqo_packaging}/${page}' > '${gz}'"
        DEPENDS ${plaqo_packaging}/${page}
        VERBATIM)
    list(APPEND man_pages ${gz})
endforeach()
add_custom_target(plaqo_man ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence in Debian's machine-readable form and the changelog, compressed the same
# way, where Debian looks for them. The version has no Debian revision, so the changelog
# is changelog.gz, not changelog.Debian.gz.
set(changelog_gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND sh -c "'${GZIP_EXECUTABLE}' -9 -n -c '${plaqo_packaging}/changelog' > '${changelog_gz}'"
    DEPENDS ${plaqo_packaging}/changelog
    VERBATIM)
add_custom_target(plaqo_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${plaqo_packaging}/copyright ${changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/plaqo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plaqo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quillmoor)
set(CPACK_PACKAGE_CONTACT "Quillmoor maintainers <maintainers@users.noreply.c-seed-7328af5a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "name plate for a shared desktop (名乗板)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary in front as the first line and indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Plaqo shows one small window with the name of the person who is using the
computer at the moment, in large letters on a coloured panel, and under it a
fixed sentence or a one-line memo. Clicking the name opens the settings: the
name from the owner list, the font, the colours, blinking and the memo field.

The owner list is the file plaqo.lst in the directory the program starts in,
one name per line in code page 932 (Shift-JIS); the program comes with its own
editor for it, plaqo-editor. The user interface is in Japanese.")
# dpkg-shlibdeps finds the libraries (Qt 6, SQLite, the C++ run time); the xcb platform
# plugin is loaded at run time and the Japanese font is needed to draw the default face,
# so neither can be found that way.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic")
# The standard dialogs speak Japanese with the Qt translations; without them, English. In a
# Wayland session without XWayland the plate needs Qt's Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
include(CPack)
