# The decisions of the macOS build, as functions without side effects: the
# bundle's MorvelAppleBundle.cmake and the packaging's MorvelSignStaged.cmake
# call them, and tests/apple_config checks what they produce on Linux.

# The oldest macOS on which the slice of `architecture` runs: the deployment
# target, and never below 11.0 for arm64 (the first macOS on Apple silicon; the
# linker writes 11.0 into an arm64 slice whatever lower target is asked for).
function(morvel_macos_slice_minimum out architecture deployment_target)
  set(minimum "${deployment_target}")
  if(architecture MATCHES "^arm64" AND minimum VERSION_LESS 11.0)
    set(minimum 11.0)
  endif()
  set(${out} "${minimum}" PARENT_SCOPE)
endfunction()

# The minimum system version the bundle declares (LSMinimumSystemVersion): the
# bundle settings' own value, raised to what the program needs on the oldest
# system one of its slices runs on. An arm64 program declares 11.0; a universal
# one the deployment target, which its x86_64 slice runs on (Apple silicon
# never runs a system older than 11.0). Declaring less would let the system
# open an application that cannot start.
function(morvel_bundle_minimum_version out bundle_minimum deployment_target architectures)
  set(lowest "")
  foreach(architecture IN LISTS architectures)
    morvel_macos_slice_minimum(minimum "${architecture}" "${deployment_target}")
    if(lowest STREQUAL "" OR minimum VERSION_LESS lowest)
      set(lowest "${minimum}")
    endif()
  endforeach()
  if(lowest STREQUAL "")
    set(lowest "${deployment_target}")
  endif()
  set(result "${bundle_minimum}")
  if(lowest VERSION_GREATER result)
    set(result "${lowest}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The architectures a build for macOS makes: CMAKE_OSX_ARCHITECTURES, else the
# processor it builds on. Elsewhere (the Info.plist written for the tests) the
# product's own, arm64.
function(morvel_macos_architectures out)
  if(APPLE AND CMAKE_OSX_ARCHITECTURES)
    set(architectures "${CMAKE_OSX_ARCHITECTURES}")
  elseif(APPLE AND CMAKE_SYSTEM_PROCESSOR)
    set(architectures "${CMAKE_SYSTEM_PROCESSOR}")
  else()
    set(architectures arm64)
  endif()
  set(${out} "${architectures}" PARENT_SCOPE)
endfunction()

# The codesign command that signs `path` (the bundle): the hardened runtime
# and our entitlements; with an identity (not "-", ad hoc) also a secure
# timestamp, without which a Developer ID signature cannot be notarised.
function(morvel_codesign_command out identity entitlements path)
  set(command codesign --force --sign "${identity}" --options runtime --entitlements "${entitlements}")
  if(NOT identity STREQUAL "-")
    list(APPEND command --timestamp)
  endif()
  list(APPEND command "${path}")
  set(${out} "${command}" PARENT_SCOPE)
endfunction()

# The command that runs before every signing of `path`: extended attributes
# (Finder information, resource forks, a download's quarantine) are cleared
# from the whole bundle, since codesign refuses to sign a bundle carrying
# Finder information or a resource fork.
function(morvel_clear_attributes_command out path)
  set(${out} xattr -cr "${path}" PARENT_SCOPE)
endfunction()

# The commands that notarise `package` (a disk image) with the notary
# service's credentials saved in the keychain under `profile` (xcrun
# notarytool store-credentials), then staple the ticket to it, so that the
# image opens without a network connection, and check the staple. One list
# entry per command, its arguments separated by "|".
function(morvel_notarise_commands out profile package)
  set(commands
    "xcrun|notarytool|submit|${package}|--keychain-profile|${profile}|--wait"
    "xcrun|stapler|staple|${package}"
    "xcrun|stapler|validate|${package}")
  set(${out} "${commands}" PARENT_SCOPE)
endfunction()

# The static archives an imported target links, with those of the imported
# targets it brings along (Boost::json brings Boost::container).
function(morvel_imported_archives out)
  set(archives)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending target)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" target "${target}")
    if(NOT TARGET "${target}" OR target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${target}")
    get_target_property(imported "${target}" IMPORTED)
    if(NOT imported)
      continue()
    endif()
    set(location "")
    get_target_property(configurations "${target}" IMPORTED_CONFIGURATIONS)
    foreach(configuration IN LISTS configurations)
      get_target_property(location "${target}" IMPORTED_LOCATION_${configuration})
      if(location)
        break()
      endif()
    endforeach()
    if(NOT location)
      get_target_property(location "${target}" IMPORTED_LOCATION)
    endif()
    if(location MATCHES "\\.a$")
      list(APPEND archives "${location}")
    endif()
    get_target_property(dependencies "${target}" INTERFACE_LINK_LIBRARIES)
    if(dependencies)
      list(APPEND pending ${dependencies})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES archives)
  set(${out} "${archives}" PARENT_SCOPE)
endfunction()

# Stops the configuration when a static archive that the targets link lacks
# one of the architectures the program is built for: the link would fail
# late, with a message that names no cause. `lipo -archs` tells what an
# archive holds (MORVEL_LIPO, found on the PATH).
function(morvel_require_archive_architectures architectures)
  find_program(MORVEL_LIPO lipo)
  if(NOT MORVEL_LIPO)
    message(FATAL_ERROR "lipo not found: the Xcode command line tools are needed (xcode-select --install)")
  endif()
  morvel_imported_archives(archives ${ARGN})
  foreach(archive IN LISTS archives)
    execute_process(COMMAND "${MORVEL_LIPO}" -archs "${archive}" OUTPUT_VARIABLE held
                    RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "lipo cannot read ${archive} (status ${status})")
    endif()
    string(REGEX REPLACE "[ \t\n]+" ";" held "${held}")
    set(missing)
    foreach(architecture IN LISTS architectures)
      if(NOT architecture IN_LIST held)
        list(APPEND missing "${architecture}")
      endif()
    endforeach()
    if(missing)
      string(REPLACE ";" ", " missing "${missing}")
      string(REPLACE ";" ", " held "${held}")
      string(REPLACE ";" ", " architectures "${architectures}")
      message(FATAL_ERROR
        "${archive} holds ${held} only, and the program is built for ${architectures}: its ${missing} "
        "slice would not link. Build for the archive's architecture (-DCMAKE_OSX_ARCHITECTURES=arm64, "
        "the default), or give CMake libraries built for every architecture (Boost_DIR).")
    endif()
  endforeach()
endfunction()
