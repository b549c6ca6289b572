#pragma once

// Which sanitizer this translation unit is built with. GCC defines __SANITIZE_ADDRESS__ and
// __SANITIZE_THREAD__; clang defines neither and answers only __has_feature. Sanitizer-only code
// tests KAVRA_ADDRESS_SANITIZER / KAVRA_THREAD_SANITIZER from here, never the compilers' own macros.
#if defined(__SANITIZE_ADDRESS__)
#define KAVRA_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define KAVRA_THREAD_SANITIZER 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(KAVRA_ADDRESS_SANITIZER)
#define KAVRA_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer) && !defined(KAVRA_THREAD_SANITIZER)
#define KAVRA_THREAD_SANITIZER 1
#endif
#endif
