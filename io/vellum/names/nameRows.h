// Compile-time building of the constant name tables from rows written with char16_t literals:
// each table's names are copied into one array of unsigned short units, so the tables hold the
// 16-bit units of the interface without reinterpreting character types.
#ifndef VELLUM_NAMES_NAMEROWS_H
#define VELLUM_NAMES_NAMEROWS_H

#include <array>
#include <cstddef>
#include <iterator>

#include "names/nameTables.h"

namespace HtmlNS {

// A row as written in a table's source: the local name and its identifier.
struct NameRow {
  const char16_t* name;
  unsigned int id;
};

// A fixed number of units.
template <std::size_t N>
struct Units {
  unsigned short data[N];
};

// The units of a string literal, its terminating zero included.
template <std::size_t N>
constexpr Units<N> units(const char16_t (&literal)[N]) {
  Units<N> out{};
  for (std::size_t i = 0; i < N; ++i) out.data[i] = literal[i];
  return out;
}

namespace detail {

constexpr std::size_t terminatedLength(const char16_t* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n + 1;
}

template <std::size_t N>
constexpr std::size_t unitCount(const NameRow (&rows)[N]) {
  std::size_t total = 0;
  for (const NameRow& row : rows) total += terminatedLength(row.name);
  return total;
}

// The rows' names laid end to end, each with its terminating zero.
template <std::size_t Total, std::size_t N>
constexpr Units<Total> pool(const NameRow (&rows)[N]) {
  Units<Total> out{};
  std::size_t at = 0;
  for (const NameRow& row : rows) {
    for (const char16_t* c = row.name; *c != 0; ++c) out.data[at++] = *c;
    out.data[at++] = 0;
  }
  return out;
}

template <std::size_t N, std::size_t Total>
constexpr std::array<XmlNameEntry, N> entries(const NameRow (&rows)[N], const Units<Total>& pool) {
  std::array<XmlNameEntry, N> out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = {&pool.data[at], rows[i].id};
    at += terminatedLength(rows[i].name);
  }
  return out;
}

// The constant units and entries made from one table's rows.
template <const auto& Rows>
struct CompiledRows {
  static constexpr auto kUnits = pool<unitCount(Rows)>(Rows);
  static constexpr auto kEntries = entries(Rows, kUnits);
};

}  // namespace detail

// The descriptor of the table of Rows in the namespace uri.
template <const auto& Rows>
constexpr XmlNsTable nameTable(const unsigned short* uri) {
  return {uri, detail::CompiledRows<Rows>::kEntries.data(), static_cast<int>(std::size(Rows))};
}

}  // namespace HtmlNS

#endif  // VELLUM_NAMES_NAMEROWS_H
