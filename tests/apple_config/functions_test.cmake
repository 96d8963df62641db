# The decisions of cmake/MorvelApple.cmake, case by case:
#   cmake -DMORVEL_SOURCE_DIR=<repository> -P functions_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${MORVEL_SOURCE_DIR}/cmake/MorvelApple.cmake)

function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what}: got '${actual}', expected '${expected}'")
  endif()
endfunction()

# The minimum system version the bundle declares:
# bundle setting | deployment target | architectures | declared
foreach(case IN ITEMS "10.13|10.15|arm64|11.0" "10.13|10.15|x86_64|10.15" "10.13|10.15|x86_64,arm64|10.15"
                      "10.13|10.15|arm64e|11.0" "12.0|10.15|arm64|12.0" "10.13|13.0|arm64|13.0"
                      "10.13|11.0|x86_64|11.0" "10.13|10.15||10.15")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 bundle)
  list(GET fields 1 target)
  list(GET fields 2 architectures)
  list(GET fields 3 declared)
  string(REPLACE "," ";" architectures "${architectures}")
  morvel_bundle_minimum_version(result ${bundle} ${target} "${architectures}")
  expect("bundle ${bundle}, target ${target}, ${architectures}" "${result}" "${declared}")
endforeach()

# Signing: ad hoc without a timestamp; an identity with one (notarisation needs it).
morvel_codesign_command(ad_hoc "-" /e.plist /b/Morvel.app)
expect("ad hoc" "${ad_hoc}" "codesign;--force;--sign;-;--options;runtime;--entitlements;/e.plist;/b/Morvel.app")
morvel_codesign_command(identity "Developer ID Application: Morvel (TEAM)" /e.plist /b/Morvel.app)
expect("identity" "${identity}"
       "codesign;--force;--sign;Developer ID Application: Morvel (TEAM);--options;runtime;--entitlements;/e.plist;--timestamp;/b/Morvel.app")

# Extended attributes go before every signing; notarising submits, then staples.
morvel_clear_attributes_command(clear /b/Morvel.app)
expect("clearing" "${clear}" "xattr;-cr;/b/Morvel.app")
morvel_notarise_commands(notarise profile /p/Morvel-0.1.0.dmg)
expect("notarising" "${notarise}"
       "xcrun|notarytool|submit|/p/Morvel-0.1.0.dmg|--keychain-profile|profile|--wait;xcrun|stapler|staple|/p/Morvel-0.1.0.dmg;xcrun|stapler|validate|/p/Morvel-0.1.0.dmg")
