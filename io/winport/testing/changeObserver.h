// The observer of the test seam that hears of each call that changed the file system.
#ifndef WINPORT_TESTING_CHANGEOBSERVER_H
#define WINPORT_TESTING_CHANGEOBSERVER_H

#include <winport/testing.h>

namespace winport {
namespace seam {

// Whether an observer is set: the seam prepares a record only then.
bool observing();

// Hands `record` to the observer, if one is set.
void observe(const testing::ChangeRecord& record);

}  // namespace seam
}  // namespace winport

#endif  // WINPORT_TESTING_CHANGEOBSERVER_H
