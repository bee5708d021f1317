# The Debian package that `make package` builds: build/sucet_<version>_<arch>.deb
# with /usr/bin/sucet, its manual page and its changelog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sucet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "sucet maintainers <maintainers@sucet.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find which numbers of a list add up to a sum")
# The long description, in lines short enough for package listings.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "sucet asks for a list of numbers, one per line, and for a sum, and\n"
  "prints the combinations of list entries that its search finds to add\n"
  "up to that sum: which invoices make up a payment, which amounts on a\n"
  "statement explain a balance. Its search is a fixed procedure in single\n"
  "precision that may miss some combinations. Its texts are Slovak.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_SUCET_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)

include(CPack)
