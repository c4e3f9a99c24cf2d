// The hook that the shell's tree removal calls before it removes each entry. Only the test
// variant of winport (built with WINPORT_TESTING) has one; in the shipped variant the call is
// empty and costs the walk nothing.
#ifndef WINPORT_POSIX_REMOVALHOOK_H
#define WINPORT_POSIX_REMOVALHOOK_H

namespace winport {

// The POSIX path of an entry that a tree removal meets: the path of the directory holding it and
// the entry's name; the walk's first entry has no parent and its whole path as its name. Kept
// in parts on the walk's stack, so that the walk needs no memory of its own.
struct WalkPath {
  const WalkPath* parent;
  const char* name;
};

#if defined(WINPORT_TESTING)
// Calls the removal hook, if one is set, with the entry about to be removed. Only then is the
// path put together, which allocates.
void beforeRemoval(const WalkPath& path);
#else
inline void beforeRemoval(const WalkPath&) {}
#endif

}  // namespace winport

#endif  // WINPORT_POSIX_REMOVALHOOK_H
