# Build-time constants of the installer: every host it talks to, the report signing
# secret and the expected publisher of the full installer. Two variants:
#   production  the vendor's real services (default)
#   testbed     everything on the local test service (testbed/), 127.0.0.1
# The chosen set becomes generated/BuildSettings.h.

set(VELMAROK_VARIANT production CACHE STRING "Settings variant: production or testbed")
set_property(CACHE VELMAROK_VARIANT PROPERTY STRINGS production testbed)
set(VELMAROK_TESTBED_PORT 18443 CACHE STRING "Port of the local test service in the testbed variant")

if(VELMAROK_VARIANT STREQUAL "production")
  set(S_CONFIG_SERVICE      "https://dudapi.zkplayer.com")
  set(S_COLLECTION_SERVICE  "https://collect.zkplayer.com")
  set(S_PUBLISHER_CDN       "https://cdn.velmarok-games.com")
  set(S_MAKER_CDN           "https://dl.zkplayer.com")
  set(S_MAKER_INTL_CDN      "https://res.zkplayer.net")
  set(S_HOMEPAGE_CN         "http://www.zkplayer.com/")
  set(S_HOMEPAGE_TW         "https://tw.zkplayer.net/")
  set(S_HOMEPAGE_INTL       "https://www.zkplayer.net/")
  set(S_MAKER_SITE          "https://www.zkplayer.com")
  set(S_CUSTOMER_SERVICE    "https://kefu.zkplayer.com/chat/index.html")
  set(S_EXPECTED_PUBLISHER  "ZKPlayer Network Technology Co., Ltd.")
  # The code-signing authorities the maker buys its certificates from; confirm against
  # the certificate of the installer being shipped when the maker changes authority.
  set(_issuers "DigiCert Trusted G4 Code Signing RSA4096 SHA384 2021 CA1|Sectigo Public Code Signing CA R36")
elseif(VELMAROK_VARIANT STREQUAL "testbed")
  set(_tb "127.0.0.1:${VELMAROK_TESTBED_PORT}")
  set(S_CONFIG_SERVICE      "https://${_tb}")
  set(S_COLLECTION_SERVICE  "https://${_tb}")
  set(S_PUBLISHER_CDN       "https://${_tb}")
  set(S_MAKER_CDN           "https://${_tb}")
  set(S_MAKER_INTL_CDN      "https://${_tb}")
  set(S_HOMEPAGE_CN         "http://${_tb}/")
  set(S_HOMEPAGE_TW         "https://${_tb}/tw/")
  set(S_HOMEPAGE_INTL       "https://${_tb}/intl/")
  set(S_MAKER_SITE          "https://${_tb}")
  set(S_CUSTOMER_SERVICE    "https://${_tb}/chat/index.html")
  set(S_EXPECTED_PUBLISHER  "Velmarok Testbed Publisher")
  set(_issuers "Velmarok Testbed Root CA")
else()
  message(FATAL_ERROR "VELMAROK_VARIANT must be production or testbed, not ${VELMAROK_VARIANT}")
endif()

# Common names of the authorities that may issue the publisher's certificate, "|" between
# them: a certificate of the same name from any other authority is refused. Override with
# -DVELMAROK_PUBLISHER_ISSUERS=... when the maker changes authority.
if(DEFINED VELMAROK_PUBLISHER_ISSUERS)
  set(S_EXPECTED_PUBLISHER_ISSUERS "${VELMAROK_PUBLISHER_ISSUERS}")
else()
  set(S_EXPECTED_PUBLISHER_ISSUERS "${_issuers}")
endif()

# The collection endpoint's signing secret. The same value in both variants: the endpoint
# checks it. Override with -DVELMAROK_REPORT_SECRET=... for a build that must not carry it.
set(VELMAROK_REPORT_SECRET "kavotine*pelmurate=" CACHE STRING "Report signing secret")
set(S_REPORT_SECRET "${VELMAROK_REPORT_SECRET}")

configure_file(${CMAKE_SOURCE_DIR}/core/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
message(STATUS "Settings variant: ${VELMAROK_VARIANT}")
