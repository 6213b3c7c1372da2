#include "wallet/runtime/wiped_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "primitives/common/bytes.h"

namespace orbanite::wiped_stack_detail {
namespace {

// As large as a default thread stack: the derivation and ICU run here, and
// sanitizer builds use larger frames. Only the pages touched cost memory.
constexpr std::size_t kStackBytes = std::size_t{8} << 20;

struct Call {
  void (*call)(void*);
  void* context;
};

void* run_call(void* raw) {
  const auto* call = static_cast<Call*>(raw);
  call->call(call->context);
  return nullptr;
}

// Wipes the pages of [start, start + size) that were ever touched; the
// others were never written.
void wipe_touched_pages(unsigned char* start, std::size_t size, std::size_t page) {
  std::vector<unsigned char> resident((size + page - 1) / page);
  if (::mincore(start, size, resident.data()) != 0) {
    secure_wipe(start, size);
    return;
  }
  for (std::size_t i = 0; i < resident.size(); ++i) {
    if (resident[i] & 1) secure_wipe(start + i * page, page);
  }
}

}  // namespace

void run(void (*call)(void*), void* context) {
  Call held{call, context};
  const long page_size = ::sysconf(_SC_PAGESIZE);
  const std::size_t page = page_size > 0 ? static_cast<std::size_t>(page_size) : 4096;
  // One guard page below the stack, as ordinary thread stacks have.
  const std::size_t mapped = kStackBytes + page;
  void* mapping =
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return call(context);
  auto* base = static_cast<unsigned char*>(mapping);
  unsigned char* stack = base + page;
  bool ran = false;
  pthread_attr_t attributes;
  if (::mprotect(base, page, PROT_NONE) == 0 && ::pthread_attr_init(&attributes) == 0) {
    pthread_t thread;
    if (::pthread_attr_setstack(&attributes, stack, kStackBytes) == 0 &&
        ::pthread_create(&thread, &attributes, run_call, &held) == 0) {
      ::pthread_join(thread, nullptr);
      ran = true;
    }
    ::pthread_attr_destroy(&attributes);
  }
  // The thread's own data (its TLS block) lay in this mapping too.
  if (ran) wipe_touched_pages(stack, kStackBytes, page);
  ::munmap(mapping, mapped);
  if (!ran) call(context);
}

}  // namespace orbanite::wiped_stack_detail
