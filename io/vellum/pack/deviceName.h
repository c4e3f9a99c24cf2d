// The names that Windows gives to its devices in every folder: a file under such a name would be
// the device, not a file. Internal to the library.
#ifndef VELLUM_PACK_DEVICENAME_H
#define VELLUM_PACK_DEVICENAME_H

#include <htmlwriter/filePath.h>
#include <vcore/vx_wstring.h>

namespace vellum {

// True when `name` names a device: CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9 (also with
// a superscript 1, 2 or 3 for the digit) in any case of their ASCII letters, the rule Windows
// matches them by whatever the locale, alone or followed by an extension, a colon, or trailing
// dots or spaces ("nul", "Aux.png", "com1.tar.gz", "lpt3 .txt", "con. ").
bool isDeviceName(vcore::vx_wstring_view name);

// True when any component of `path` names a device.
bool hasDeviceComponent(const FilePath& path);

}  // namespace vellum

#endif  // VELLUM_PACK_DEVICENAME_H
