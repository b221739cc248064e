// AddressSanitizer's operator new aborts the process when an allocation cannot be had, even with
// allocator_may_return_null=1. With these replacements a refused allocation throws
// std::bad_alloc, as it does in a normal build, so an archive that makes the engine or the
// library ask for too much memory exercises their error paths instead of ending the run. The
// memory still comes from the sanitizer's malloc, which keeps checking every access; what is
// lost is only its check that new pairs with delete (the sanitized suites keep that one).

#include <cstdlib>
#include <new>

namespace {

void* allocate( std::size_t size ) {
    if ( void* memory = std::malloc( size == 0 ? 1 : size ) ) {
        return memory;
    }
    throw std::bad_alloc{};
}

void* allocate_aligned( std::size_t size, std::align_val_t alignment ) {
    void* memory = nullptr;
    const auto bytes = static_cast< std::size_t >( alignment );
    const std::size_t boundary = bytes < sizeof( void* ) ? sizeof( void* ) : bytes;
    if ( ::posix_memalign( &memory, boundary, size == 0 ? 1 : size ) == 0 ) {
        return memory;
    }
    throw std::bad_alloc{};
}

} // namespace

void* operator new( std::size_t size ) {
    return allocate( size );
}
void* operator new[]( std::size_t size ) {
    return allocate( size );
}
void* operator new( std::size_t size, const std::nothrow_t& ) noexcept {
    return std::malloc( size == 0 ? 1 : size );
}
void* operator new[]( std::size_t size, const std::nothrow_t& ) noexcept {
    return std::malloc( size == 0 ? 1 : size );
}
void* operator new( std::size_t size, std::align_val_t alignment ) {
    return allocate_aligned( size, alignment );
}
void* operator new[]( std::size_t size, std::align_val_t alignment ) {
    return allocate_aligned( size, alignment );
}
void* operator new( std::size_t size, std::align_val_t alignment, const std::nothrow_t& ) noexcept {
    try {
        return allocate_aligned( size, alignment );
    } catch ( const std::bad_alloc& ) {
        return nullptr;
    }
}
void* operator new[]( std::size_t size, std::align_val_t alignment, const std::nothrow_t& ) noexcept {
    try {
        return allocate_aligned( size, alignment );
    } catch ( const std::bad_alloc& ) {
        return nullptr;
    }
}

void operator delete( void* memory ) noexcept {
    std::free( memory );
}
void operator delete[]( void* memory ) noexcept {
    std::free( memory );
}
void operator delete( void* memory, std::size_t ) noexcept {
    std::free( memory );
}
void operator delete[]( void* memory, std::size_t ) noexcept {
    std::free( memory );
}
void operator delete( void* memory, const std::nothrow_t& ) noexcept {
    std::free( memory );
}
void operator delete[]( void* memory, const std::nothrow_t& ) noexcept {
    std::free( memory );
}
void operator delete( void* memory, std::align_val_t ) noexcept {
    std::free( memory );
}
void operator delete[]( void* memory, std::align_val_t ) noexcept {
    std::free( memory );
}
void operator delete( void* memory, std::size_t, std::align_val_t ) noexcept {
    std::free( memory );
}
void operator delete[]( void* memory, std::size_t, std::align_val_t ) noexcept {
    std::free( memory );
}
void operator delete( void* memory, std::align_val_t, const std::nothrow_t& ) noexcept {
    std::free( memory );
}
void operator delete[]( void* memory, std::align_val_t, const std::nothrow_t& ) noexcept {
    std::free( memory );
}
