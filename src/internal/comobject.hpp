#ifndef ZOLTA_INTERNAL_COMOBJECT_HPP
#define ZOLTA_INTERNAL_COMOBJECT_HPP

#include "com.hpp"

#include <atomic>
#include <tuple>
#include <type_traits>

namespace zolta {

// Reference counting and QueryInterface for the library's own streams and callbacks.
// Derive as `class CFoo final : public ComObject< IInStream, IStreamGetSize >` and implement the
// interfaces' own methods. The object starts with no reference: wrap it in a ComPtr at once
// (make_com does). The count is atomic because the engine calls back from its worker threads.
template< typename... Interfaces >
class ComObject : public Interfaces... {
    static_assert( sizeof...( Interfaces ) > 0, "a COM object implements at least one interface" );

  public:
    ComObject() noexcept = default;
    ComObject( const ComObject& ) = delete;
    ComObject& operator=( const ComObject& ) = delete;
    virtual ~ComObject() = default;

    HRESULT QueryInterface( REFIID interfaceId, void** outObject ) noexcept override {
        if ( outObject == nullptr ) {
            return E_POINTER;
        }
        *outObject = nullptr;
        if ( interfaceId == IID_IUnknown ) {
            *outObject = static_cast< IUnknown* >( static_cast< FirstInterface* >( this ) );
        } else {
            ( find_interface< Interfaces >( interfaceId, outObject ) || ... );
        }
        if ( *outObject == nullptr ) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG AddRef() noexcept override {
        return mReferenceCount.fetch_add( 1, std::memory_order_relaxed ) + 1;
    }

    // Whether the caller's reference is the only one left: nobody else can be using the object.
    bool isSoleReference() const noexcept { return mReferenceCount.load( std::memory_order_acquire ) == 1; }

    ULONG Release() noexcept override {
        const ULONG remaining = mReferenceCount.fetch_sub( 1, std::memory_order_acq_rel ) - 1;
        if ( remaining == 0 ) {
            delete this;
        }
        return remaining;
    }

  private:
    using FirstInterface = std::tuple_element_t< 0, std::tuple< Interfaces... > >;

    // True (and the pointer set) when the id names Interface or one of its bases.
    template< typename Interface >
    bool find_interface( REFIID interfaceId, void** outObject ) noexcept {
        return matches_chain< Interface >( interfaceId ) &&
               ( *outObject = static_cast< Interface* >( this ), true );
    }

    template< typename Interface >
    static bool matches_chain( REFIID interfaceId ) noexcept {
        if ( interfaceId == Interface::iid ) {
            return true;
        }
        if constexpr ( !std::is_same< typename Interface::Base, IUnknown >::value ) {
            return matches_chain< typename Interface::Base >( interfaceId );
        } else {
            return false;
        }
    }

    std::atomic< ULONG > mReferenceCount{ 0 };
};

// A new COM object held by a ComPtr (reference count 1).
template< typename T, typename... Args >
ComPtr< T > make_com( Args&&... args ) {
    return ComPtr< T >{ new T( std::forward< Args >( args )... ) };
}

} // namespace zolta

#endif // ZOLTA_INTERNAL_COMOBJECT_HPP
