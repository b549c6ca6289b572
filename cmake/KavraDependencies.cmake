# Libraries from Debian packages (scripts/packages.txt) that kavra_runtime links.
# Add one block per dependency; keep it in step with the package list.
if(TARGET kavra_tlsf)
  target_link_libraries(kavra_runtime PUBLIC kavra_tlsf)
endif()

# libuuid: fresh GUIDs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KAVRA_UUID REQUIRED IMPORTED_TARGET uuid)
target_link_libraries(kavra_runtime PUBLIC PkgConfig::KAVRA_UUID)

# GLU tessellator behind the libtess2 calls (External/Tess2).
target_link_libraries(kavra_runtime PUBLIC kavra_tess2)

# zlib: CRC-32 (and compression elsewhere).
find_package(ZLIB REQUIRED)
target_link_libraries(kavra_runtime PUBLIC ZLIB::ZLIB)

# OpenSSL libcrypto: MD5 and SHA-1 digests.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(kavra_runtime PUBLIC OpenSSL::Crypto)

# sparsehash (headers only): dense hash maps.
pkg_check_modules(KAVRA_SPARSEHASH REQUIRED IMPORTED_TARGET libsparsehash)
target_link_libraries(kavra_runtime PUBLIC PkgConfig::KAVRA_SPARSEHASH)

# libjpeg: decoding JPEG data held in memory.
find_package(JPEG REQUIRED)
target_link_libraries(kavra_runtime PUBLIC JPEG::JPEG)

# libcurl (OpenSSL flavour): background web requests, peer verification on.
find_package(CURL REQUIRED)
target_link_libraries(kavra_runtime PUBLIC CURL::libcurl)
