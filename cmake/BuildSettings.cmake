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
set(LW_COMPONENTS_DIR "" CACHE STRING "Per-user components folder; empty = <data home>/Lookwise/components")
set(LW_DEV_FOLDER "" CACHE STRING "Development folder: a program started from here uses LW_DEV_DATA_FOLDER")
set(LW_DEV_DATA_FOLDER "" CACHE STRING "Data folder used when the program runs from LW_DEV_FOLDER")

configure_file(${CMAKE_CURRENT_LIST_DIR}/LwBuildSettings.h.in
               ${PROJECT_BINARY_DIR}/generated/LwBuildSettings.h @ONLY)
add_library(lwbuildsettings INTERFACE)
target_include_directories(lwbuildsettings INTERFACE ${PROJECT_BINARY_DIR}/generated)
