# The macOS application bundle: Morvel.app with our own Info.plist (identity
# and bundle settings), the icon in Resources, the hardened runtime and the
# entitlements for camera and microphone. Signed ad hoc unless
# MORVEL_CODESIGN_IDENTITY names a signing identity.
#
# The Info.plist is configured on every system, so that its values are tested
# against the application context everywhere (tests/macos_bundle).
set(MORVEL_BUNDLE_NAME "Morvel")
set(MORVEL_BUNDLE_IDENTIFIER "com.morvel.desktop")
set(MORVEL_BUNDLE_VERSION "${PROJECT_VERSION}")
set(MORVEL_MACOS_MINIMUM "10.13")  # as declared by the bundle settings
set(MORVEL_CODESIGN_IDENTITY "-" CACHE STRING "Signing identity for Morvel.app ('-': ad hoc)")

set(MORVEL_MACOS_DIR ${PROJECT_SOURCE_DIR}/packaging/macos)
set(MORVEL_INFO_PLIST ${PROJECT_BINARY_DIR}/macos/Info.plist)
set(MORVEL_ENTITLEMENTS ${MORVEL_MACOS_DIR}/Morvel.entitlements)
configure_file(${MORVEL_MACOS_DIR}/Info.plist.in ${MORVEL_INFO_PLIST} @ONLY)

# Makes <target> the bundle Morvel.app (macOS only).
function(morvel_apple_bundle target)
  set(icon ${PROJECT_SOURCE_DIR}/icons/icon.icns)
  target_sources(${target} PRIVATE ${icon})
  set_source_files_properties(${icon} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(${target} PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME ${MORVEL_BUNDLE_NAME}
    MACOSX_BUNDLE_INFO_PLIST ${MORVEL_INFO_PLIST})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND codesign --force --sign "${MORVEL_CODESIGN_IDENTITY}" --options runtime
            --entitlements "${MORVEL_ENTITLEMENTS}" "$<TARGET_BUNDLE_DIR:${target}>"
    COMMENT "Signing ${MORVEL_BUNDLE_NAME}.app (hardened runtime; camera and microphone)"
    VERBATIM)
endfunction()
