// vcore::vx_wstring: the foundation UTF-16 string of every path, name and URI.
//
// A std::basic_string of 16-bit code units (unsigned short) with its own character traits, so
// it does not depend on the standard library's generic char_traits (which libc++ no longer
// provides for unsigned short). Ordering is code unit by code unit, each unit compared as an
// unsigned number, a proper prefix first. The string raises the standard exceptions
// (std::length_error, std::out_of_range, std::bad_alloc).
#ifndef VCORE_VX_WSTRING_H
#define VCORE_VX_WSTRING_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ios>
#include <string>
#include <string_view>

namespace vcore {

// Character traits for 16-bit code units. Comparison is by unsigned value.
struct vx_char_traits {
  using char_type = unsigned short;
  using int_type = int;
  using off_type = std::streamoff;
  using pos_type = std::streampos;
  using state_type = std::mbstate_t;

  static constexpr void assign(char_type& r, const char_type& a) noexcept { r = a; }
  static constexpr bool eq(char_type a, char_type b) noexcept { return a == b; }
  static constexpr bool lt(char_type a, char_type b) noexcept { return a < b; }

  static constexpr int compare(const char_type* a, const char_type* b, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
  }
  static constexpr std::size_t length(const char_type* s) noexcept {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
  }
  static constexpr const char_type* find(const char_type* s, std::size_t n,
                                         const char_type& a) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
      if (s[i] == a) return s + i;
    }
    return nullptr;
  }
  static char_type* move(char_type* d, const char_type* s, std::size_t n) noexcept {
    if (n != 0) std::memmove(d, s, n * sizeof(char_type));
    return d;
  }
  static char_type* copy(char_type* d, const char_type* s, std::size_t n) noexcept {
    if (n != 0) std::memcpy(d, s, n * sizeof(char_type));
    return d;
  }
  static constexpr char_type* assign(char_type* d, std::size_t n, char_type a) noexcept {
    for (std::size_t i = 0; i < n; ++i) d[i] = a;
    return d;
  }

  static constexpr int_type eof() noexcept { return -1; }
  static constexpr int_type not_eof(int_type c) noexcept { return c == eof() ? 0 : c; }
  static constexpr char_type to_char_type(int_type c) noexcept { return static_cast<char_type>(c); }
  static constexpr int_type to_int_type(char_type c) noexcept { return c; }
  static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
};

using vx_wstring = std::basic_string<unsigned short, vx_char_traits>;
using vx_wstring_view = std::basic_string_view<unsigned short, vx_char_traits>;

// The string of a zero-terminated sequence of units; a null pointer gives the empty string.
inline vx_wstring make_wstring(const unsigned short* s) { return s ? vx_wstring(s) : vx_wstring(); }

// The view of a zero-terminated sequence of units; a null pointer gives the empty view.
inline vx_wstring_view make_view(const unsigned short* s) noexcept {
  return s ? vx_wstring_view(s) : vx_wstring_view();
}

// The units of a char16_t string, unchanged.
inline vx_wstring from_u16(std::u16string_view s) {
  vx_wstring out(s.size(), 0);
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<unsigned short>(s[i]);
  return out;
}

inline std::u16string to_u16(vx_wstring_view s) {
  std::u16string out(s.size(), u'\0');
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char16_t>(s[i]);
  return out;
}

namespace literals {
// u"C:\\docs"_vx is the vx_wstring of those units.
inline vx_wstring operator""_vx(const char16_t* s, std::size_t n) {
  return from_u16(std::u16string_view(s, n));
}
}  // namespace literals

namespace detail {
inline bool is_high_surrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_low_surrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace detail

// UTF-8 of the units. A surrogate pair becomes its 4-byte sequence; an unpaired surrogate is
// kept as the 3-byte form of its own value (the generalised UTF-8 known as WTF-8), so every
// sequence of units survives a round trip through from_utf8. append_utf8 adds them to the end
// of `*out`, to_utf8 returns them.
inline void append_utf8(vx_wstring_view s, std::string* out) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t c = s[i];
    if (detail::is_high_surrogate(c) && i + 1 < s.size() && detail::is_low_surrogate(s[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    }
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (c >> 18));
      *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

inline std::string to_utf8(vx_wstring_view s) {
  std::string out;
  out.reserve(s.size());
  append_utf8(s, &out);
  return out;
}

// Calls `put(unit)` for each unit of a UTF-8 (or WTF-8) byte string, in order: the inverse of
// to_utf8. A byte that starts no well-formed sequence (overlong forms and values above U+10FFFF
// included) becomes U+FFFD. Allocates nothing of its own.
template <typename Put>
void decode_utf8(std::string_view s, Put put) {
  auto cont = [&](std::size_t i) {
    return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned b = static_cast<unsigned char>(s[i]);
    std::uint32_t c = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b < 0xE0 && cont(i + 1)) {
      c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
      const std::uint32_t v = ((b & 0x0Fu) << 12) |
                              ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                              (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      if (v >= 0x800) {
        c = v;
        len = 3;
      }
    } else if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      const std::uint32_t v = ((b & 0x07u) << 18) |
                              ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                              ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) |
                              (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        c = v;
        len = 4;
      }
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      put(static_cast<unsigned short>(0xD800 + (c >> 10)));
      put(static_cast<unsigned short>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<unsigned short>(c));
    }
    i += len;
  }
}

// The units of a UTF-8 (or WTF-8) byte string, as decode_utf8 gives them.
inline vx_wstring from_utf8(std::string_view s) {
  vx_wstring out;
  out.reserve(s.size());
  decode_utf8(s, [&out](unsigned short unit) { out += unit; });
  return out;
}

// Hash of a string of units: the standard hash of its bytes.
struct vx_wstring_hash {
  std::size_t operator()(vx_wstring_view s) const noexcept {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(s[0])));
  }
};

}  // namespace vcore

namespace std {
template <>
struct hash<vcore::vx_wstring> {
  std::size_t operator()(const vcore::vx_wstring& s) const noexcept {
    return vcore::vx_wstring_hash()(s);
  }
};
}  // namespace std

#endif  // VCORE_VX_WSTRING_H
