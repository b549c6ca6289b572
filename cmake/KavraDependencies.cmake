# Libraries from Debian packages (scripts/packages.txt), each linked by the lowest layer that uses it.
# Add one block per dependency; keep it in step with the package list.
find_package(PkgConfig REQUIRED)

# libuuid: fresh GUIDs.
pkg_check_modules(KAVRA_UUID REQUIRED IMPORTED_TARGET uuid)
target_link_libraries(kavra_foundation PUBLIC PkgConfig::KAVRA_UUID)

# zlib: CRC-32 (and compression elsewhere).
find_package(ZLIB REQUIRED)
target_link_libraries(kavra_foundation PUBLIC ZLIB::ZLIB)

# OpenSSL libcrypto: MD5 and SHA-1 digests. Opened at the first digest (Platform/Linux/OnDemandLibrary),
# so only its headers are used here.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_include_directories(kavra_foundation SYSTEM PUBLIC ${OPENSSL_INCLUDE_DIR})

# Box2D 2.4.1: the 2D physics world.
pkg_check_modules(KAVRA_BOX2D REQUIRED IMPORTED_TARGET box2d)
target_link_libraries(kavra_physics2d PUBLIC PkgConfig::KAVRA_BOX2D)

# sparsehash (headers only): dense hash maps.
pkg_check_modules(KAVRA_SPARSEHASH REQUIRED IMPORTED_TARGET libsparsehash)
target_link_libraries(kavra_foundation PUBLIC PkgConfig::KAVRA_SPARSEHASH)

# libjpeg: decoding JPEG data held in memory.
find_package(JPEG REQUIRED)
target_link_libraries(kavra_foundation PUBLIC JPEG::JPEG)

# LZMA SDK (lzma-dev sources, built as kavra_lzma in External/LZMA): web-stream decoding.
target_link_libraries(kavra_player PUBLIC kavra_lzma)

# libcurl (OpenSSL flavour): background web requests, peer verification on. Opened when the first
# request starts (Platform/Linux/OnDemandLibrary), so only its headers are used here.
find_package(CURL REQUIRED)
target_include_directories(kavra_player SYSTEM PUBLIC ${CURL_INCLUDE_DIRS})

# Mono 6.8 (SGen): the embedded script runtime.
pkg_check_modules(KAVRA_MONO REQUIRED IMPORTED_TARGET mono-2)
# mono-2.pc adds -D_REENTRANT (a no-op with glibc); dropped, so every program above the script layer
# still compiles like the shared precompiled header of the tests.
set_property(TARGET PkgConfig::KAVRA_MONO PROPERTY INTERFACE_COMPILE_OPTIONS "")
target_link_libraries(kavra_mono PUBLIC PkgConfig::KAVRA_MONO)

# libpng: images written as PNG files (screenshots).
find_package(PNG REQUIRED)
target_link_libraries(kavra_textures PUBLIC PNG::PNG)

# SDL2: the player window with its OpenGL context, the event loop, display modes and cursors
# (started only in the interactive mode; batch mode and most tests never open a display); keyboard,
# mouse, text input and composition, joysticks and game pads (virtual joysticks make hot plug
# testable without hardware).
pkg_check_modules(KAVRA_SDL2 REQUIRED IMPORTED_TARGET sdl2)
# sdl2.pc adds -D_REENTRANT (a no-op with glibc); dropped, as for Mono, so every program still
# compiles like the shared precompiled header of the tests.
set_property(TARGET PkgConfig::KAVRA_SDL2 PROPERTY INTERFACE_COMPILE_OPTIONS "")
# Opened at the first SDL call (Platform/Linux/SDLOnDemand.cpp), so only its headers are used here.
add_library(kavra_sdl2_headers INTERFACE)
target_include_directories(kavra_sdl2_headers SYSTEM INTERFACE ${KAVRA_SDL2_INCLUDE_DIRS})
target_link_libraries(kavra_foundation PUBLIC kavra_sdl2_headers)
# For programs that call SDL themselves (the window and input tests): the library linked directly.
add_library(kavra_sdl2_linked INTERFACE)
target_link_libraries(kavra_sdl2_linked INTERFACE ${KAVRA_SDL2_LINK_LIBRARIES})

# Imath: IEEE half floats of compressed vertex channels (Imath::half). Private: no mesh header
# includes it, so the programs above the mesh layer compile without its include folder. Found by
# hand: Debian's ImathConfig also imports the PyImath library, which libimath-dev does not install,
# and CMake warns about that missing file on every configure.
find_path(KAVRA_IMATH_INCLUDE_DIR Imath/half.h REQUIRED)
find_library(KAVRA_IMATH_LIBRARY NAMES Imath Imath-3_1 REQUIRED)
add_library(kavra_imath UNKNOWN IMPORTED)
set_target_properties(kavra_imath PROPERTIES IMPORTED_LOCATION ${KAVRA_IMATH_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES "${KAVRA_IMATH_INCLUDE_DIR};${KAVRA_IMATH_INCLUDE_DIR}/Imath")
target_link_libraries(kavra_meshes PRIVATE kavra_imath)
