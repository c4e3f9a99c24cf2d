#include "descriptorLimit.h"

#include <sys/resource.h>

#include "posixCalls.h"

namespace winport {

void raiseDescriptorLimit() {
  static const bool raised = [] {
    struct rlimit limit;
    if (sys::getDescriptorLimit(&limit) != 0 || limit.rlim_cur >= limit.rlim_max) {
      return false;
    }
    limit.rlim_cur = limit.rlim_max;
    return sys::setDescriptorLimit(&limit) == 0;
  }();
  static_cast<void>(raised);
}

}  // namespace winport
