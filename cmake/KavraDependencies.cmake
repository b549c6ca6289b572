# Libraries from Debian packages (scripts/packages.txt) that kavra_runtime links.
# Add one block per dependency; keep it in step with the package list.
if(TARGET kavra_tlsf)
  target_link_libraries(kavra_runtime PUBLIC kavra_tlsf)
endif()

# libuuid: fresh GUIDs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KAVRA_UUID REQUIRED IMPORTED_TARGET uuid)
target_link_libraries(kavra_runtime PUBLIC PkgConfig::KAVRA_UUID)

# libcurl (OpenSSL flavour): background web requests, peer verification on.
find_package(CURL REQUIRED)
target_link_libraries(kavra_runtime PUBLIC CURL::libcurl)
