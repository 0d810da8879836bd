#pragma once
// Counts what a test binary allocates: every global operator new, every exception object the
// C++ runtime makes (it takes them from malloc, not from operator new) and every throw of one
// watched type. Include in exactly one
// source file of a test binary: it replaces the global operator new and delete and wraps the
// C++ runtime's exception allocation and throw, forwarding to the real ones.

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <typeinfo>

namespace boxel::test {

struct AllocationCounts {
  std::atomic<long> operatorNews{0};
  std::atomic<long> exceptionObjects{0};  // __cxa_allocate_exception calls
  const std::type_info* watchedType = nullptr;
  std::atomic<long> watchedThrows{0};  // throws of watchedType
};

inline AllocationCounts& allocationCounts() {
  static AllocationCounts counts;
  return counts;
}

// Heap bytes in use according to the allocator.
inline std::size_t heapInUse() { return mallinfo2().uordblks; }

}  // namespace boxel::test

namespace {

void* countedNew(std::size_t size, std::size_t alignment = 0) {
  boxel::test::allocationCounts().operatorNews.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  void* memory = alignment > alignof(std::max_align_t)
                     ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                     : std::malloc(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

// GCC pairs the replaced operators with the library's and takes the free() below for a mismatch;
// every one of them allocates with malloc here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return countedNew(size); }
void* operator new[](std::size_t size) { return countedNew(size); }
void* operator new(std::size_t size, std::align_val_t a) { return countedNew(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedNew(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

// The runtime's own entry points, looked up behind these wrappers.
extern "C" void* __cxa_allocate_exception(std::size_t size) noexcept {
  using Real = void* (*)(std::size_t) noexcept;
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "__cxa_allocate_exception"));
  boxel::test::allocationCounts().exceptionObjects.fetch_add(1, std::memory_order_relaxed);
  return real(size);
}

// The type arrives as std::type_info*, declared void* here as the compiler declares it.
extern "C" [[noreturn]] void __cxa_throw(void* object, void* type, void (*destroy)(void*)) {
  using Real = void (*)(void*, void*, void (*)(void*));
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "__cxa_throw"));
  auto& counts = boxel::test::allocationCounts();
  if (counts.watchedType != nullptr && *static_cast<const std::type_info*>(type) == *counts.watchedType)
    counts.watchedThrows.fetch_add(1, std::memory_order_relaxed);
  real(object, type, destroy);
  std::abort();  // the real throw never returns
}
