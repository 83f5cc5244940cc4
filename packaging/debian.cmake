# The Debian package, made by CPack's DEB generator (make dist). Included by a
# build configured with -DOSTREL_DEB=ON: it adds the files Debian wants in
# /usr/share/doc/ostrel and sets up CPack. The package's version is the
# project's, its Debian revision is 1.

# The release date is the one CHANGELOG.md gives this version, in its heading
# "## x.y.z - YYYY-MM-DD"; a version without its entry is not packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ostrel_release_heading
     REGEX "^## ${PROJECT_VERSION} - [0-9]+-[0-9]+-[0-9]+$")
if(NOT ostrel_release_heading)
  message(FATAL_ERROR "CHANGELOG.md has no heading \"## ${PROJECT_VERSION} - YYYY-MM-DD\" for this version")
endif()
string(REGEX MATCH "[0-9]+-[0-9]+-[0-9]+$" ostrel_release_date "${ostrel_release_heading}")
# Debian's changelog dates its entries as RFC 2822 does.
execute_process(COMMAND date -u -R -d "${ostrel_release_date} 12:00"
                OUTPUT_VARIABLE ostrel_release_date_rfc2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(OSTREL_MAINTAINER "the Ostrel authors <ostrel@example.org>"
    CACHE STRING "The Debian package's maintainer, name and address")

set(ostrel_doc_dir ${PROJECT_BINARY_DIR}/debian-doc)
file(MAKE_DIRECTORY ${ostrel_doc_dir})

# copyright, in Debian's machine-readable format: the licence is LICENSE's,
# each line indented by one blank and each empty line written as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ostrel_license_lines)
set(ostrel_copyright_holder "")
set(ostrel_license_text "")
set(ostrel_in_permission FALSE)
foreach(line IN LISTS ostrel_license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(ostrel_copyright_holder "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Permission is hereby granted")
    set(ostrel_in_permission TRUE)
  endif()
  if(ostrel_in_permission)
    if(line STREQUAL "")
      string(APPEND ostrel_license_text " .\n")
    else()
      string(APPEND ostrel_license_text " ${line}\n")
    endif()
  endif()
endforeach()
if(NOT ostrel_copyright_holder OR NOT ostrel_license_text)
  message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line or no licence text after it")
endif()
file(WRITE ${ostrel_doc_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ostrel

Files: *
Copyright: ${ostrel_copyright_holder}
License: Expat

License: Expat
${ostrel_license_text}")

# changelog.Debian: one entry for the package of this version; what changed
# for users is in changelog.gz, which is CHANGELOG.md.
file(WRITE ${ostrel_doc_dir}/changelog.Debian
"ostrel (${PROJECT_VERSION}-1) unstable; urgency=medium

  * The Debian package of ostrel ${PROJECT_VERSION}, made by CPack.
    What changed for users is in /usr/share/doc/ostrel/changelog.gz.

 -- ${OSTREL_MAINTAINER}  ${ostrel_release_date_rfc2822}
")

# Both changelogs compressed as Debian wants them: -n keeps the name and the
# time out of the file, so the package's bytes do not depend on them.
add_custom_command(
  OUTPUT ${ostrel_doc_dir}/changelog.gz ${ostrel_doc_dir}/changelog.Debian.gz
  COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${ostrel_doc_dir}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9n -c ${ostrel_doc_dir}/changelog.Debian > ${ostrel_doc_dir}/changelog.Debian.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${ostrel_doc_dir}/changelog.Debian)
add_custom_target(ostrel_debian_doc ALL
  DEPENDS ${ostrel_doc_dir}/changelog.gz ${ostrel_doc_dir}/changelog.Debian.gz)
install(FILES ${ostrel_doc_dir}/copyright ${ostrel_doc_dir}/changelog.gz
              ${ostrel_doc_dir}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The tags of lintian that do not apply to this package, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ostrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# ostrel_x.y.z-1_amd64.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OSTREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Intel HEX files into Motorola S-record files")
# Lines as Debian shows them (80 columns at most), paragraphs apart.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"ostrel reads a text file of Intel HEX records and writes a text file of
Motorola S-records (S1, S2 or S3, ending with S9, S8 or S7) that loads
exactly the same bytes at the same addresses, with the same start address.
Checksums are carried over, not recomputed.

Inputs that readers of the format take in different ways (wrong checksums,
no end record, bytes given twice, several start addresses) are converted
with a warning; inputs that cannot be converted faithfully are refused
before the output file is created. Both files are DOS text; the file names
are asked for in a short dialogue or given on the command line.")
# The C library is the only shared library the program needs (the C++
# runtime is linked in); dpkg-shlibdeps names its version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
