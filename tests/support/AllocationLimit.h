#pragma once

// Memory exhaustion on demand: included by exactly one source file of a program, it
// replaces every form of the global allocation functions, so that whatever is allocated
// is released here too.

#include <cstddef>
#include <cstdlib>
#include <new>

// While not 0, any single allocation larger than this fails as memory exhaustion would.
static std::size_t g_allocationLimit = 0;

void* operator new(std::size_t n) {
    if (g_allocationLimit && n > g_allocationLimit) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (g_allocationLimit && n > g_allocationLimit) return nullptr;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
