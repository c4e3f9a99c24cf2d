// fileStream.h keeps its check macro to itself: a source that includes it does not see
// VX_CHECK afterwards.
#include <htmlwriter/fileStream.h>

#ifdef VX_CHECK
#error "fileStream.h leaves VX_CHECK defined in the sources that include it"
#endif
