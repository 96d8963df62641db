# macOS: the application bundle in a disk image (CPack DragNDrop). The image
# holds the bundle and a link to the Applications folder; its Finder window is
# 660 x 400 with the bundle's icon at (180, 170) and the link at (480, 170), on
# no background. The layout is written by a Finder script that CPack runs while
# it makes the image, so the image can only be made on a Mac. The bundle keeps
# its packaging marker as built; its staged copy is stripped and signed again.
set(MORVEL_DMG_WINDOW_WIDTH 660)
set(MORVEL_DMG_WINDOW_HEIGHT 400)
set(MORVEL_DMG_APP_POSITION "180, 170")
set(MORVEL_DMG_APPLICATIONS_POSITION "480, 170")

get_target_property(morvel_is_bundle morvel MACOSX_BUNDLE)
if(NOT morvel_is_bundle)
  message(WARNING "no disk image: the morvel target is not an application bundle")
  return()
endif()

install(TARGETS morvel BUNDLE DESTINATION .)

# The bundle's folder name, "<output name>.app".
get_target_property(bundle_name morvel OUTPUT_NAME)
if(NOT bundle_name)
  set(bundle_name morvel)
endif()
set(MORVEL_DMG_BUNDLE "${bundle_name}.app")
set(layout_script ${PROJECT_BINARY_DIR}/packaging/dmg-layout.applescript)
configure_file(${PROJECT_SOURCE_DIR}/packaging/macos/dmg-layout.applescript.in ${layout_script} @ONLY)

set(CPACK_GENERATOR DragNDrop)
set(CPACK_PACKAGE_FILE_NAME ${MORVEL_PRODUCT_NAME}-${PROJECT_VERSION})
set(CPACK_DMG_VOLUME_NAME ${MORVEL_PRODUCT_NAME})
set(CPACK_DMG_FORMAT UDZO)
set(CPACK_DMG_DS_STORE_SETUP_SCRIPT ${layout_script})

# The staged bundle is signed again once staging has changed everything it
# will, so that the image's copy carries a valid signature (MorvelSignStaged).
set(CPACK_MORVEL_BUNDLE ${MORVEL_DMG_BUNDLE})
set(CPACK_MORVEL_BUNDLE_EXECUTABLE ${bundle_name})
set(CPACK_MORVEL_CODESIGN_IDENTITY ${MORVEL_CODESIGN_IDENTITY})
set(CPACK_MORVEL_ENTITLEMENTS ${MORVEL_ENTITLEMENTS})
set(CPACK_MORVEL_STRIP ${CMAKE_STRIP})
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MorvelSignStaged.cmake)

# With a notary profile the finished image is notarised and its ticket
# stapled (MorvelNotarise).
set(CPACK_MORVEL_NOTARY_PROFILE ${MORVEL_NOTARY_PROFILE})
list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MorvelNotarise.cmake)
