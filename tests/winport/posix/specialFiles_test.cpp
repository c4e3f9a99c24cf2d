// Files that POSIX has and Windows has not: FIFOs and sockets.
#include <winport/fileapi.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

struct Descriptor {
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

class SpecialFileTest : public WinportTest {};

// FIFOs and sockets are no files: every open is refused at once, none of them blocks.
TEST_F(SpecialFileTest, SpecialFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo(drive_.posix("fifo").c_str(), 0666), 0);
  const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = drive_.posix("socket").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string rel;
    DWORD access;
    DWORD disposition;
  } cases[] = {
      {"fifo", GENERIC_READ, OPEN_EXISTING},
      {"fifo", GENERIC_WRITE, OPEN_EXISTING},
      {"fifo", kRW, OPEN_ALWAYS},
      {"fifo", kRW, CREATE_ALWAYS},
      {"socket", GENERIC_READ, OPEN_EXISTING},
      {"socket", kRW, OPEN_ALWAYS},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(open(c.rel, c.access, kShareRW, c.disposition).valid())
        << c.rel << " " << std::hex << c.access;
    EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED) << c.rel << " " << std::hex << c.access;
  }
}

}  // namespace
}  // namespace winport_test
