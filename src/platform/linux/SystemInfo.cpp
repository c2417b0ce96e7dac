/*
 * Collects processor, memory and kernel facts from /proc/cpuinfo, the scheduler, sysconf and
 * uname. Each source fails on its own: counts and memory sizes fall back to 0, while the processor
 * text and the kernel names have flags telling whether they were read.
 */
#include "platform/SystemInfo.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Utf.h"
#include "platform/linux/Cpuinfo.h"
#include "platform/linux/ReadAll.h"

namespace {

uint32_t AffinityProcessorCount() {
  // The mask may be wider than cpu_set_t on big machines: grow until the kernel's fits.
  for (size_t cpus = 1024; cpus <= (1u << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) return 0;
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, set);
    if (::sched_getaffinity(0, bytes, set) == 0) {
      const int count = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      return count > 0 ? static_cast<uint32_t>(count) : 0;
    }
    // Saved first, because freeing the set may change errno.
    const int error = errno;
    CPU_FREE(set);
    // EINVAL means the mask was too small, so the next round doubles it (1024, 2048, up to 1048576
    // processors); other errors would not go away with a bigger one.
    if (error != EINVAL) return 0;
  }
  return 0;
}

uint32_t OnlineProcessorCount() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying: where long has 32 bits, 2097152 pages of 4096 bytes (8 GiB) would
  // overflow.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

bool KernelNames(std::string& release, std::string& machine) {
  struct utsname names;
  if (::uname(&names) != 0) return false;
  release = names.release;
  machine = names.machine;
  return true;
}

}  // namespace

ProbeSources ReadProbeSources() {
  ProbeSources sources;
  std::string cpuinfo;
  // When this fails, cpuinfo stays empty and the lookups below search empty text.
  sources.processorReadable = ReadWholeFile("/proc/cpuinfo", cpuinfo);
  std::string field;
  if (CpuinfoField(cpuinfo, "model name", field)) sources.processorName = DecodeBytes(field);
  if (CpuinfoField(cpuinfo, "cpu MHz", field)) {
    sources.mhzKnown = ParseMhz(field, sources.processorMhz);
  }
  sources.activeCount = AffinityProcessorCount();
  sources.onlineCount = OnlineProcessorCount();
  sources.totalMemory = PhysicalMemoryBytes();
  // The kernel's release stands for the Windows version.
  std::string release, machine;
  sources.versionKnown = KernelNames(release, machine);
  if (sources.versionKnown) {
    sources.osName = u"Linux " + DecodeBytes(release);
    uint32_t parts[3] = {0, 0, 0};
    ParseRelease(release, parts);
    sources.major = parts[0];
    sources.minor = parts[1];
    sources.build = parts[2];
    // Matches machine names such as x86_64 and aarch64, but not i686. This is the kernel's
    // architecture, which a 32-bit program can also see as 64-bit.
    sources.is64Bit = machine.find("64") != std::string::npos;
  }
  return sources;
}
