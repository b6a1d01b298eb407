# Values that differ between builds for a maker, a distributor or a developer. They end up
# in one generated header, LwBuildSettings.h.
set(LW_MAKER_WEB_HOST "www.kelbrook-lookwise.example" CACHE STRING "Maker's web host (updates)")
set(LW_DISTRIBUTOR_HOST "prices.lookwise-distributor.example" CACHE STRING "Distributor's web host (price files)")
set(LW_SUPPORT_EMAIL "support@kelbrook-lookwise.example" CACHE STRING "Maker's support address (error reports)")
set(LW_FEEDBACK_EMAIL "feedback@kelbrook-lookwise.example" CACHE STRING "Maker's feedback address")
set(LW_MAKER_PHONE "800-555-0142" CACHE STRING "Maker's telephone number")
set(LW_MAKER_FAX "800-555-0143" CACHE STRING "Maker's fax number (About window)")
set(LW_MAKER_TRADING_NAME "Kelbrook Computing" CACHE STRING "Maker's trading name (About window)")
set(LW_MAKER_POSTAL_ADDRESS "1200 Harbor Way, Springfield, OR 97477" CACHE STRING "Maker's postal address (About window)")
set(LW_MAKER_LEGAL_NOTICE "Copyright 1996-2026, all rights reserved" CACHE STRING "Legal notice (About window)")
set(LW_SIGNING_PUBLIC_KEY "" CACHE STRING "Maker's minisign public key for update signatures")
set(LW_DEFAULT_UNZIP_DIR "~/Lookwise" CACHE STRING "Folder an update unzips into by default (~ is the user's home)")
set(LW_COMPONENTS_DIR "" CACHE STRING "Per-user components folder; empty = <data home>/Lookwise/components")
set(LW_DEV_FOLDER "" CACHE STRING "Development folder: a program started from here uses LW_DEV_DATA_FOLDER")
set(LW_DEV_DATA_FOLDER "" CACHE STRING "Data folder used when the program runs from LW_DEV_FOLDER")

# Without a maker's key, a development key pair is made once in the build folder, so the demo
# and the tests can sign updates that this build accepts. A maker's build sets the key.
set(LW_EFFECTIVE_SIGNING_KEY "${LW_SIGNING_PUBLIC_KEY}")
set(LW_DEV_SIGNING_KEY_FILE "")
if(LW_EFFECTIVE_SIGNING_KEY STREQUAL "")
  find_program(LW_MINISIGN minisign)
  set(_dev ${PROJECT_BINARY_DIR}/signing)
  if(LW_MINISIGN AND NOT EXISTS ${_dev}/lookwise-dev.pub)
    file(MAKE_DIRECTORY ${_dev})
    execute_process(COMMAND ${LW_MINISIGN} -G -W -p ${_dev}/lookwise-dev.pub
                            -s ${_dev}/lookwise-dev.key
                    OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(EXISTS ${_dev}/lookwise-dev.pub)
    file(STRINGS ${_dev}/lookwise-dev.pub _keyLine REGEX "^RW")
    set(LW_EFFECTIVE_SIGNING_KEY "${_keyLine}")
    set(LW_DEV_SIGNING_KEY_FILE ${_dev}/lookwise-dev.key)
    # A build to ship must carry the maker's key; say so loudly outside debug builds.
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
      set(_level STATUS)
    else()
      set(_level WARNING)
    endif()
    message(${_level} "No LW_SIGNING_PUBLIC_KEY: this build trusts the development key "
                      "${LW_DEV_SIGNING_KEY_FILE}; set the maker's key for a build to ship")
  else()
    message(WARNING "No LW_SIGNING_PUBLIC_KEY and no minisign to make a development key: "
                    "every update will be refused")
  endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/LwBuildSettings.h.in
               ${PROJECT_BINARY_DIR}/generated/LwBuildSettings.h @ONLY)
add_library(lwbuildsettings INTERFACE)
target_include_directories(lwbuildsettings INTERFACE ${PROJECT_BINARY_DIR}/generated)
