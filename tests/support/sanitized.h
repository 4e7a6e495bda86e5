// Whether this build runs under AddressSanitizer, where every allocation and
// the unoptimised code make large inputs many times slower. The slowest
// window tests use smaller inputs there, still past every limit they check;
// the normal build runs them at full size.
#pragma once

namespace kestivo::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

} // namespace kestivo::testing
