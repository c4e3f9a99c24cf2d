// A VX_CHECK that a source defined before it includes fileStream.h is the one it has after.
#define VX_CHECK(hr) hostCheck(hr)
#include <htmlwriter/fileStream.h>

namespace {

#define VELLUM_TEST_SPELL(...) #__VA_ARGS__
#define VELLUM_TEST_EXPANDED(...) VELLUM_TEST_SPELL(__VA_ARGS__)

constexpr bool sameText(const char* a, const char* b) {
  return *a == *b && (*a == '\0' || sameText(a + 1, b + 1));
}

static_assert(sameText(VELLUM_TEST_EXPANDED(VX_CHECK(1)), "hostCheck(1)"),
              "fileStream.h changed a VX_CHECK of the includer's own");

}  // namespace
