# The macOS application bundle: Morvel.app with our own Info.plist (identity
# and bundle settings), the icon in Resources, the hardened runtime and the
# entitlements for camera and microphone. Signed ad hoc unless
# MORVEL_CODESIGN_IDENTITY names a signing identity.
#
# The Info.plist is configured on every system, so that its values are tested
# against the application context everywhere (tests/macos_bundle) and against
# what the program needs (tests/apple_config).
include(MorvelApple)

set(MORVEL_BUNDLE_NAME "Morvel")
set(MORVEL_BUNDLE_IDENTIFIER "com.morvel.desktop")
set(MORVEL_BUNDLE_VERSION "${PROJECT_VERSION}")
set(MORVEL_MACOS_BUNDLE_MINIMUM "10.13")  # as declared by the bundle settings
set(MORVEL_CODESIGN_IDENTITY "-" CACHE STRING "Signing identity for Morvel.app ('-': ad hoc)")
set(MORVEL_NOTARY_PROFILE "" CACHE STRING
    "Keychain profile of the notary service's credentials (xcrun notarytool store-credentials): the disk image is notarised and stapled")
if(MORVEL_NOTARY_PROFILE AND MORVEL_CODESIGN_IDENTITY STREQUAL "-")
  message(FATAL_ERROR "MORVEL_NOTARY_PROFILE is set, but only a Developer ID signature can be notarised: "
                      "set MORVEL_CODESIGN_IDENTITY to it (\"Developer ID Application: ...\")")
endif()

# What the bundle declares as its minimum system version: never less than the
# program needs.
morvel_macos_architectures(MORVEL_MACOS_ARCHITECTURES)
morvel_bundle_minimum_version(MORVEL_MACOS_MINIMUM ${MORVEL_MACOS_BUNDLE_MINIMUM}
                              ${CMAKE_OSX_DEPLOYMENT_TARGET} "${MORVEL_MACOS_ARCHITECTURES}")

set(MORVEL_MACOS_DIR ${PROJECT_SOURCE_DIR}/packaging/macos)
set(MORVEL_INFO_PLIST ${PROJECT_BINARY_DIR}/macos/Info.plist)
set(MORVEL_ENTITLEMENTS ${MORVEL_MACOS_DIR}/Morvel.entitlements)
configure_file(${MORVEL_MACOS_DIR}/Info.plist.in ${MORVEL_INFO_PLIST} @ONLY)

# Makes <target> the bundle Morvel.app (macOS only). Signing is the last step
# of the build that changes it; the packaged copy is signed again after
# staging (cmake/MorvelSignStaged.cmake).
function(morvel_apple_bundle target)
  set(icon ${PROJECT_SOURCE_DIR}/icons/icon.icns)
  target_sources(${target} PRIVATE ${icon})
  set_source_files_properties(${icon} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(${target} PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME ${MORVEL_BUNDLE_NAME}
    MACOSX_BUNDLE_INFO_PLIST ${MORVEL_INFO_PLIST})
  morvel_clear_attributes_command(clear "$<TARGET_BUNDLE_DIR:${target}>")
  morvel_codesign_command(sign "${MORVEL_CODESIGN_IDENTITY}" "${MORVEL_ENTITLEMENTS}" "$<TARGET_BUNDLE_DIR:${target}>")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${clear}
    COMMAND ${sign}
    COMMENT "Signing ${MORVEL_BUNDLE_NAME}.app (hardened runtime; camera and microphone)"
    VERBATIM)
endfunction()
