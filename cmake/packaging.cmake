# The Debian package: `cpack -G DEB` in the build folder (or
# `cpack -G DEB --config BUILD/CPackConfig.cmake -B OUT` from anywhere)
# packs what `cmake --install` puts under /usr into kestivo_VERSION-1_ARCH.deb.
# CPack packs the build as it stands; build first.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestivo)
set(CPACK_PACKAGE_VENDOR "the Kestivo authors")
set(CPACK_PACKAGE_CONTACT "Kestivo authors <pelmar@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description, in lines of the control file's width.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Kestivo decodes the Morse (CW) telemetry beacons of the two VEVID-E"
  "satellites, RU2VEZ and DA2ROV. Paste the text of a received pass and it"
  "shows satellite time, RSSI, GPS values, counters, voltages, current and"
  "operation mode, plots any quantity over all records and saves a picture"
  "of the window. It follows a pass while it is received, from the file a"
  "CW decoder writes or from fldigi, and keeps every pass in an archive (a"
  "SQLite file, or a PostgreSQL database shared by several stations)."
  "kestivo-decode prints the same tables on the command line as a report,"
  "CSV or JSON, follows a growing file record by record and decodes the CW"
  "of an audio recording (--audio).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# The shared libraries the programs link (Qt, the C++ runtime) are found by
# dpkg-shlibdeps. Listed here is what the programs need without linking it:
# the fonts the window's font table maps its faces to, and the Qt SQL driver
# of the archive's default SQLite file (Qt loads drivers as plugins). The
# PostgreSQL driver is needed only for a shared archive on a server.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")

include(CPack)
