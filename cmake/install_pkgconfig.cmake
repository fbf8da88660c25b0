# Runs at install time: writes kvpay.pc for the prefix actually installed
# into (cmake --install --prefix, or the package's /usr), then installs it.
# Set before it: KVPAY_PC_TEMPLATE, KVPAY_PC_STAGE, libdir, includedir,
# version.
set(prefix "${CMAKE_INSTALL_PREFIX}")
# One staged file per destination, so that installs side by side do not meet.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(staged "${KVPAY_PC_STAGE}/${destination}/kvpay.pc")
configure_file("${KVPAY_PC_TEMPLATE}" "${staged}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${libdir}/pkgconfig" TYPE FILE
     FILES "${staged}")
