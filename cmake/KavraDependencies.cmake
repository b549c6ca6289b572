# Libraries from Debian packages (scripts/packages.txt) that kavra_runtime links.
# Add one block per dependency; keep it in step with the package list.
if(TARGET kavra_tlsf)
  target_link_libraries(kavra_runtime PUBLIC kavra_tlsf)
endif()
# libcurl (OpenSSL flavour): background web requests, peer verification on.
find_package(CURL REQUIRED)
target_link_libraries(kavra_runtime PUBLIC CURL::libcurl)
