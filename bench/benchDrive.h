// A drive letter mapped to a fresh temporary directory for as long as the object lives, with
// the Windows and POSIX names of the paths inside it.
#ifndef BENCH_BENCHDRIVE_H
#define BENCH_BENCHDRIVE_H

#include <string>

#include <vcore/vx_wstring.h>

namespace vellum_bench {

class BenchDrive {
 public:
  // Aborts the run when the directory cannot be made or mapped: no row could be measured.
  explicit BenchDrive(char letter = 'T');
  ~BenchDrive();
  BenchDrive(const BenchDrive&) = delete;
  BenchDrive& operator=(const BenchDrive&) = delete;

  // "T:\" followed by `rel` (whose separators are backslashes).
  vcore::vx_wstring win(const std::string& rel) const;
  // The directory followed by "/" and `rel` (whose separators are slashes).
  std::string posix(const std::string& rel) const;

 private:
  char letter_;
  std::string root_;
};

}  // namespace vellum_bench

#endif  // BENCH_BENCHDRIVE_H
