# The Debian packages of what is installed (cpack -G DEB in the build folder; scripts/package.sh):
#   zarqenta            the reader's viewer, its thumbnailer and their desktop files
#   zarqenta-publisher  zarqenta-brand and the publisher's window, on the viewer they brand
# Their dependencies are worked out by dpkg-shlibdeps when cpack runs (debian_depends.cmake.in),
# over the programs and the modules the viewer carries inside itself, which a package's own
# scan can't see.
set(ZARQENTA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc)
# Each package's copyright and changelog, the changelog in its gzip -9n form.
find_program(ZARQENTA_PACKAGE_GZIP gzip)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
if(ZARQENTA_PACKAGE_GZIP)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${ZARQENTA_PACKAGE_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
            > ${changelog}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)
  add_custom_target(zarqenta_changelog ALL DEPENDS ${changelog})
endif()
foreach(pair IN ITEMS "viewer;zarqenta" "publisher;zarqenta-publisher")
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${ZARQENTA_DOC_DIR}/${package} COMPONENT ${component})
  if(ZARQENTA_PACKAGE_GZIP)
    install(FILES ${changelog} DESTINATION ${ZARQENTA_DOC_DIR}/${package}
            COMPONENT ${component})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL viewer publisher)
set(CPACK_PACKAGE_NAME zarqenta)
set(CPACK_PACKAGE_VENDOR "Zarqenta")
set(CPACK_PACKAGE_CONTACT "Zarqenta developers <developers@zarqenta.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_VIEWER_PACKAGE_NAME zarqenta)
# The first line of each package's description is its synopsis. CPack puts the project's
# summary above it unless the summary is CPack's own default, which it takes for none.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEBIAN_VIEWER_DESCRIPTION "viewer for documents that carry their own viewer
Zarqenta shows the PDF documents that publishers send as Zarqenta files,
without running the program inside them: it asks for a document's
password where it has one, shows its welcome page, then the document.
File managers show the files' first pages as thumbnails.")
set(CPACK_DEBIAN_VIEWER_PACKAGE_RECOMMENDS "fonts-dejavu-core, xdg-utils")

set(CPACK_DEBIAN_PUBLISHER_PACKAGE_NAME zarqenta-publisher)
set(CPACK_DEBIAN_PUBLISHER_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PUBLISHER_DESCRIPTION "publisher's tools for Zarqenta documents
zarqenta-brand and its window, zarqenta-publisher, make Zarqenta files:
the viewer with one PDF document, its caption, welcome page and
protections (a password, a signature, an expiry, no printing or
copying), and inspect and verify them.")
set(CPACK_DEBIAN_PUBLISHER_PACKAGE_RECOMMENDS "cracklib-runtime")

# The dependencies, from dpkg-shlibdeps when cpack runs.
set(ZARQENTA_PACKAGE_VIEWER_BINARIES
    $<TARGET_FILE:zarqenta> $<TARGET_FILE:zarqenta-thumbnail>
    ${CMAKE_BINARY_DIR}/src/platform/desktop/zarqenta-viewer.so
    ${CMAKE_BINARY_DIR}/src/platform/desktop/zarqenta-web.so)
set(ZARQENTA_PACKAGE_PUBLISHER_BINARIES $<TARGET_FILE:zarqenta-brand>
    $<TARGET_FILE:zarqenta-publisher>)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian_depends.cmake.in
               ${CMAKE_BINARY_DIR}/packaging/debian_depends.cmake.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/debian_depends.cmake
     INPUT ${CMAKE_BINARY_DIR}/packaging/debian_depends.cmake.configured)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/debian_depends.cmake)
include(CPack)
