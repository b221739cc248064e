/*
 * Defines the binary contract between the library and the engine: abstract interfaces with their
 * ids, the numbers passed through them, and the smart pointer that holds such objects. An
 * interface carries its id and base as compile-time members, which ComObject uses to answer
 * QueryInterface and ComPtr uses to ask for another interface. Calls cross the boundary by vtable
 * position and report failure through HRESULT, with results in out-parameters. ComPtr ties the
 * reference counts to scopes, so its users rarely call AddRef or Release themselves.
 */
#ifndef ZOLTA_INTERNAL_COM_HPP
#define ZOLTA_INTERNAL_COM_HPP

// Our own declarations of the engine's COM-style interfaces. The declaration order of the
// methods is the engine's vtable order and must not change. The engine's IUnknown has no
// virtual destructor (checked at load time through GetModuleProp), so every interface's own
// methods follow QueryInterface, AddRef and Release directly.

#include "zolta/windows.hpp"

#include <cstddef>
#include <utility>

namespace zolta {

// Interface ids: {23170F69-40C1-278A-0000-00gg00ii0000}.
constexpr GUID make_interface_id( std::uint8_t group, std::uint8_t id ) noexcept {
    // For group 0x03 and id 0x04 the last eight bytes are 00 00 00 03 00 04 00 00, which is the id
    // of IOutStream.
    return GUID{ 0x23170F69, 0x40C1, 0x278A, { 0x00, 0x00, 0x00, group, 0x00, id, 0x00, 0x00 } };
}

// Archive handler class ids: {23170F69-40C1-278A-1000-000110ff0000}, ff the format id.
constexpr GUID handler_class_id( std::uint8_t formatId ) noexcept {
    // For format id 0x07 the last eight bytes are 10 00 00 01 10 07 00 00.
    return GUID{ 0x23170F69, 0x40C1, 0x278A, { 0x10, 0x00, 0x00, 0x01, 0x10, formatId, 0x00, 0x00 } };
}

// The standard COM value, which does not fit the pattern of make_interface_id and so is spelled
// out.
constexpr GUID IID_IUnknown{ 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

// Each interface names its id and its base, so QueryInterface can walk the chain.
#define ZOLTA_INTERFACE_ID( base, group, id )                                                            \
    using Base = base;                                                                                  \
    static constexpr GUID iid = make_interface_id( group, id )

// The root of every chain. ComObject compares this id separately and ends its walk at an interface
// whose Base is IUnknown, so the void Base is not followed.
struct IUnknown {
    using Base = void;
    static constexpr GUID iid = IID_IUnknown;

    // A pointer handed out on success carries a reference that the receiver must release. Methods
    // here are noexcept, so an implementation has to turn exceptions into an HRESULT; one that
    // escapes ends the program.
    virtual HRESULT QueryInterface( REFIID interfaceId, void** outObject ) noexcept = 0;
    virtual ULONG AddRef() noexcept = 0;
    virtual ULONG Release() noexcept = 0;
};

// Progress (group 0x00).

struct IProgress : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x00, 0x05 );
    virtual HRESULT SetTotal( UInt64 total ) noexcept = 0;
    virtual HRESULT SetCompleted( const UInt64* completeValue ) noexcept = 0;
};

// Streams (group 0x03).

struct ISequentialInStream : public IUnknown {
    // Reading and seeking are separate interfaces, so a source that cannot seek can still be
    // offered as a stream.
    ZOLTA_INTERFACE_ID( IUnknown, 0x03, 0x01 );
    virtual HRESULT Read( void* data, UInt32 size, UInt32* processedSize ) noexcept = 0;
};

struct ISequentialOutStream : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x03, 0x02 );
    // May take fewer bytes than offered: CMultiVolumeOutStream stops at the end of a volume. The
    // caller goes on from processedSize instead of assuming that S_OK means everything was
    // written.
    virtual HRESULT Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept = 0;
};

// Seek comes after the inherited methods: counting from 0, QueryInterface, AddRef and Release take
// slots 0 to 2, Read takes 3 and Seek 4. A method added to the base would move Seek.
struct IInStream : public ISequentialInStream {
    ZOLTA_INTERFACE_ID( ISequentialInStream, 0x03, 0x03 );
    virtual HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept = 0;
};

struct IOutStream : public ISequentialOutStream {
    ZOLTA_INTERFACE_ID( ISequentialOutStream, 0x03, 0x04 );
    virtual HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept = 0;
    virtual HRESULT SetSize( UInt64 newSize ) noexcept = 0;
};

// Derives from IUnknown, not from a stream, so a class lists it as a second interface, as
// CMultiVolumeInStream does. Such an object has two IUnknown bases, and ComObject answers for
// IUnknown with the first one to give it a single identity.
struct IStreamGetSize : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x03, 0x06 );
    virtual HRESULT GetSize( UInt64* size ) noexcept = 0;
};

struct IOutStreamFinish : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x03, 0x07 );
    virtual HRESULT OutStreamFinish() noexcept = 0;
};

// Any pointer may be null.
struct IStreamGetProps : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x03, 0x08 );
    virtual HRESULT GetProps( UInt64* size, FILETIME* cTime, FILETIME* aTime, FILETIME* mTime, UInt32* attrib ) noexcept = 0;
};

// Passed by pointer across the module boundary, so field order and widths are fixed. Four 8-byte
// fields, two 4-byte fields and three 8-byte times make 64 bytes without padding.
struct CStreamFileProps {
    UInt64 Size;
    UInt64 VolID;
    UInt64 FileID_Low;
    UInt64 FileID_High;
    UInt32 NumLinks;
    UInt32 Attrib;
    FILETIME CTime;
    FILETIME ATime;
    FILETIME MTime;
};

struct IStreamGetProps2 : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x03, 0x09 );
    virtual HRESULT GetProps2( CStreamFileProps* props ) noexcept = 0;
};

struct IStreamGetProp : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x03, 0x0A );
    virtual HRESULT GetProperty( PROPID propId, PROPVARIANT* value ) noexcept = 0;
    virtual HRESULT ReloadProps() noexcept = 0;
};

struct IStreamSetRestriction : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x03, 0x10 );
    virtual HRESULT SetRestriction( UInt64 begin, UInt64 end ) noexcept = 0;
};

// Coders (group 0x04).

// Either pointer may be null.
struct ICompressProgressInfo : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x04, 0x04 );
    virtual HRESULT SetRatioInfo( const UInt64* inSize, const UInt64* outSize ) noexcept = 0;
};

// Passwords (group 0x05).

struct ICryptoGetTextPassword : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x05, 0x10 );
    // By the COM rule for BSTR out-parameters, the implementation allocates the string and the
    // caller frees it.
    virtual HRESULT CryptoGetTextPassword( BSTR* password ) noexcept = 0;
};

struct ICryptoGetTextPassword2 : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x05, 0x11 );
    // The separate flag lets the implementation tell "no password" from an empty one.
    virtual HRESULT CryptoGetTextPassword2( Int32* passwordIsDefined, BSTR* password ) noexcept = 0;
};

// Archives (group 0x06).

struct ISetProperties : public IUnknown {
    // names and values are parallel arrays of numProps entries: names[ i ] belongs to values[ i ].
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x03 );
    // Every call resets all options first: pass the whole set at once.
    virtual HRESULT SetProperties( const wchar_t* const* names, const PROPVARIANT* values, UInt32 numProps ) noexcept = 0;
};

struct IArchiveKeepModeForNextOpen : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x04 );
    virtual HRESULT KeepModeForNextOpen() noexcept = 0;
};

struct IArchiveAllowTail : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x05 );
    virtual HRESULT AllowTail( Int32 allowTail ) noexcept = 0;
};

struct IArchiveRequestMemoryUseCallback : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x09 );
    virtual HRESULT RequestMemoryUse( UInt32 flags,
                                      UInt32 indexType,
                                      UInt32 index,
                                      const wchar_t* path,
                                      UInt64 requiredSize,
                                      UInt64* allowedSize,
                                      UInt32* answerFlags ) noexcept = 0;
};

// Either pointer may be null.
struct IArchiveOpenCallback : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x10 );
    // Shares its name with IProgress::SetTotal but takes two pointers, so a class implementing
    // both interfaces has to override both overloads.
    virtual HRESULT SetTotal( const UInt64* files, const UInt64* bytes ) noexcept = 0;
    virtual HRESULT SetCompleted( const UInt64* files, const UInt64* bytes ) noexcept = 0;
};

// Building on IProgress puts SetTotal and SetCompleted in slots 3 and 4 and GetStream in slot 5.
// An implementation also answers to the id of IProgress, through the same pointer.
struct IArchiveExtractCallback : public IProgress {
    ZOLTA_INTERFACE_ID( IProgress, 0x06, 0x20 );
    // For an item being extracted, the engine asks for the stream, then calls PrepareOperation,
    // and calls SetOperationResult once the data is through. askExtractMode holds an NAskMode
    // value.
    virtual HRESULT GetStream( UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode ) noexcept = 0;
    virtual HRESULT PrepareOperation( Int32 askExtractMode ) noexcept = 0;
    // Takes a value from NExtract::NOperationResult. A damaged item is reported here, while the
    // returned HRESULT says whether the whole operation may go on.
    virtual HRESULT SetOperationResult( Int32 operationResult ) noexcept = 0;
};

struct IArchiveExtractCallbackMessage2 : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x22 );
    virtual HRESULT ReportExtractResult( UInt32 indexType, UInt32 index, Int32 operationResult ) noexcept = 0;
};

struct IArchiveOpenVolumeCallback : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x30 );
    virtual HRESULT GetProperty( PROPID propId, PROPVARIANT* value ) noexcept = 0;
    virtual HRESULT GetStream( const wchar_t* name, IInStream** inStream ) noexcept = 0;
};

struct IInArchiveGetStream : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x40 );
    virtual HRESULT GetStream( UInt32 index, ISequentialInStream** stream ) noexcept = 0;
};

struct IArchiveOpenSetSubArchiveName : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x50 );
    virtual HRESULT SetSubArchiveName( const wchar_t* name ) noexcept = 0;
};

struct IInArchive : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x60 );
    // maxCheckStartPosition: null lets the handler search, a pointer to 0 pins the start.
    virtual HRESULT Open( IInStream* stream, const UInt64* maxCheckStartPosition, IArchiveOpenCallback* openCallback ) noexcept = 0;
    virtual HRESULT Close() noexcept = 0;
    // Items are addressed by index from 0 to this count minus 1 in the calls that take an item
    // index.
    virtual HRESULT GetNumberOfItems( UInt32* numItems ) noexcept = 0;
    virtual HRESULT GetProperty( UInt32 index, PROPID propId, PROPVARIANT* value ) noexcept = 0;
    // indices sorted ascending; (nullptr, 0xFFFFFFFF) means every item.
    virtual HRESULT Extract( const UInt32* indices, UInt32 numItems, Int32 testMode, IArchiveExtractCallback* extractCallback ) noexcept = 0;
    virtual HRESULT GetArchiveProperty( PROPID propId, PROPVARIANT* value ) noexcept = 0;
    virtual HRESULT GetNumberOfProperties( UInt32* numProps ) noexcept = 0;
    // The name is a BSTR that the caller has to free.
    virtual HRESULT GetPropertyInfo( UInt32 index, BSTR* name, PROPID* propId, VARTYPE* varType ) noexcept = 0;
    virtual HRESULT GetNumberOfArchiveProperties( UInt32* numProps ) noexcept = 0;
    virtual HRESULT GetArchivePropertyInfo( UInt32 index, BSTR* name, PROPID* propId, VARTYPE* varType ) noexcept = 0;
};

struct IArchiveOpenSeq : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x61 );
    virtual HRESULT OpenSeq( ISequentialInStream* stream ) noexcept = 0;
};

struct IArchiveGetRawProps : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x70 );
    virtual HRESULT GetParent( UInt32 index, UInt32* parent, UInt32* parentType ) noexcept = 0;
    // Gives a pointer and a size instead of a PROPVARIANT. The memory stays with the handler, so
    // the caller must not free it; propType says how to read it.
    virtual HRESULT GetRawProp( UInt32 index, PROPID propId, const void** data, UInt32* dataSize, UInt32* propType ) noexcept = 0;
    virtual HRESULT GetNumRawProps( UInt32* numProps ) noexcept = 0;
    virtual HRESULT GetRawPropInfo( UInt32 index, BSTR* name, PROPID* propId ) noexcept = 0;
};

struct IArchiveGetRootProps : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x71 );
    virtual HRESULT GetRootProp( PROPID propId, PROPVARIANT* value ) noexcept = 0;
    virtual HRESULT GetRootRawProp( PROPID propId, const void** data, UInt32* dataSize, UInt32* propType ) noexcept = 0;
};

struct IArchiveUpdateCallback : public IProgress {
    ZOLTA_INTERFACE_ID( IProgress, 0x06, 0x80 );
    // The two flags choose between fresh and existing content for the item; indexInArchive names
    // the old item, or is 0xFFFFFFFF when there is none.
    virtual HRESULT GetUpdateItemInfo( UInt32 index, Int32* newData, Int32* newProps, UInt32* indexInArchive ) noexcept = 0;
    virtual HRESULT GetProperty( UInt32 index, PROPID propId, PROPVARIANT* value ) noexcept = 0;
    virtual HRESULT GetStream( UInt32 index, ISequentialInStream** inStream ) noexcept = 0;
    // Has the same signature as the method in IArchiveExtractCallback but other numbers: 1 is
    // kError here and kUnsupportedMethod there. A class deriving from both would get one override
    // for two meanings.
    virtual HRESULT SetOperationResult( Int32 operationResult ) noexcept = 0;
};

// The engine never calls these two: splitting into volumes is the library's job.
struct IArchiveUpdateCallback2 : public IArchiveUpdateCallback {
    // The longest chain here: one object answers to group 0x06 with ids 0x82 and 0x80, and to
    // IProgress with group 0x00 and id 0x05.
    ZOLTA_INTERFACE_ID( IArchiveUpdateCallback, 0x06, 0x82 );
    virtual HRESULT GetVolumeSize( UInt32 index, UInt64* size ) noexcept = 0;
    virtual HRESULT GetVolumeStream( UInt32 index, ISequentialOutStream** volumeStream ) noexcept = 0;
};

struct IArchiveUpdateCallbackFile : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x83 );
    virtual HRESULT GetStream2( UInt32 index, ISequentialInStream** inStream, UInt32 notifyOp ) noexcept = 0;
    virtual HRESULT ReportOperation( UInt32 indexType, UInt32 index, UInt32 notifyOp ) noexcept = 0;
};

struct IArchiveGetDiskProperty : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0x84 );
    virtual HRESULT GetDiskProperty( UInt32 index, PROPID propId, PROPVARIANT* value ) noexcept = 0;
};

struct IOutArchive : public IUnknown {
    ZOLTA_INTERFACE_ID( IUnknown, 0x06, 0xA0 );
    // outStream is typed as sequential only; a handler that must go back to fill in a header can
    // query it for IOutStream. Options are set beforehand through ISetProperties on the same
    // object.
    virtual HRESULT UpdateItems( ISequentialOutStream* outStream, UInt32 numItems, IArchiveUpdateCallback* updateCallback ) noexcept = 0;
    virtual HRESULT GetFileTimeType( UInt32* type ) noexcept = 0;
};

#undef ZOLTA_INTERFACE_ID

// Item and archive property ids.
enum PropId : PROPID {
    // Values follow from position, so kpidPath is 3 and kpidSize is 7. Inserting or removing a
    // line renumbers everything below it; a further id belongs after kpidDevMinor.
    kpidNoProperty = 0,
    kpidMainSubfile,
    kpidHandlerItemIndex,
    kpidPath,
    kpidName,
    kpidExtension,
    kpidIsDir,
    kpidSize,
    kpidPackSize,
    kpidAttrib,
    kpidCTime,
    kpidATime,
    kpidMTime,
    kpidSolid,
    kpidCommented,
    kpidEncrypted,
    kpidSplitBefore,
    kpidSplitAfter,
    kpidDictionarySize,
    kpidCRC,
    kpidType,
    kpidIsAnti,
    kpidMethod,
    kpidHostOS,
    kpidFileSystem,
    kpidUser,
    kpidGroup,
    kpidBlock,
    kpidComment,
    kpidPosition,
    kpidPrefix,
    kpidNumSubDirs,
    kpidNumSubFiles,
    kpidUnpackVer,
    kpidVolume,
    kpidIsVolume,
    kpidOffset,
    kpidLinks,
    kpidNumBlocks,
    kpidNumVolumes,
    kpidTimeType,
    kpidBit64,
    kpidBigEndian,
    kpidCpu,
    kpidPhySize,
    kpidHeadersSize,
    kpidChecksum,
    kpidCharacts,
    kpidVa,
    kpidId,
    kpidShortName,
    kpidCreatorApp,
    kpidSectorSize,
    kpidPosixAttrib,
    kpidSymLink,
    kpidError,
    kpidTotalSize,
    kpidFreeSpace,
    kpidClusterSize,
    kpidVolumeName,
    kpidLocalName,
    kpidProvider,
    kpidNtSecure,
    kpidIsAltStream,
    kpidIsAux,
    kpidIsDeleted,
    kpidIsTree,
    kpidSha1,
    kpidSha256,
    kpidErrorType,
    kpidNumErrors,
    kpidErrorFlags,
    kpidWarningFlags,
    kpidWarning,
    kpidNumStreams,
    kpidNumAltStreams,
    kpidAltStreamsSize,
    kpidVirtualSize,
    kpidUnpackSize,
    kpidTotalPhySize,
    kpidVolumeIndex,
    kpidSubType,
    kpidShortComment,
    kpidCodePage,
    kpidIsNotArcType,
    kpidPhySizeCantBeDetected,
    kpidZerosTailIsAllowed,
    kpidTailSize,
    kpidEmbeddedStubSize,
    kpidNtReparse,
    kpidHardLink,
    kpidINode,
    kpidStreamId,
    kpidReadOnly,
    kpidOutName,
    kpidCopyLink,
    kpidArcFileName,
    kpidIsHash,
    kpidChangeTime,
    kpidUserId,
    kpidGroupId,
    kpidDeviceMajor,
    kpidDeviceMinor,
    kpidDevMajor,
    kpidDevMinor,

    // Given its own value, so it stays put when the counted ids above grow.
    kpidUserDefined = 0x10000
};
// Two fixed points catch an added or removed line above them. Two swapped neighbours would still
// pass, so compare the order by hand when editing.
static_assert( kpidCopyLink == 95 && kpidDevMinor == 104, "property ids must follow the engine's numbering" );

namespace NArchive {
namespace NHandlerPropID {
enum : PROPID {
    kName = 0,
    kClassID,
    kExtension,
    kAddExtension,
    kUpdate,
    kKeepName,
    kSignature,
    kMultiSignature,
    kSignatureOffset,
    kAltStreams,
    kNtSecure,
    kFlags,
    kTimeFlags
};
} // namespace NHandlerPropID

namespace NExtract {
namespace NAskMode {
// Counts from 0 to 3; these are the values of askExtractMode.
enum : Int32 { kExtract = 0, kTest, kSkip, kReadExternal };
} // namespace NAskMode

namespace NOperationResult {
// Counts from 0 to 9, and only kOK means the item came through intact.
enum : Int32 {
    kOK = 0,
    kUnsupportedMethod,
    kDataError,
    kCRCError,
    kUnavailable,
    kUnexpectedEnd,
    kDataAfterEnd,
    kIsNotArc,
    kHeadersError,
    kWrongPassword
};
} // namespace NOperationResult
} // namespace NExtract

namespace NEventIndexType {
// Passed as indexType beside an index, to say which numbering that index belongs to.
enum : UInt32 { kNoIndex = 0, kInArcIndex, kBlockIndex, kOutArcIndex };
} // namespace NEventIndexType

namespace NUpdate {
namespace NOperationResult {
enum : Int32 { kOK = 0, kError = 1 };
} // namespace NOperationResult
} // namespace NUpdate

namespace NUpdateNotifyOp {
enum : UInt32 { kAdd = 0, kUpdate, kAnalyze, kReplicate, kRepack, kSkip, kDelete, kHeader, kHashRead, kInFileChanged };
} // namespace NUpdateNotifyOp

namespace NFileTimeType {
// Signed because of the -1, while GetFileTimeType fills a UInt32, where kNotDefined appears as
// 0xFFFFFFFF. The others count from 0, so k1ns is 3.
enum : Int32 { kNotDefined = -1, kWindows = 0, kUnix, kDOS, k1ns };
} // namespace NFileTimeType
} // namespace NArchive

// Properties of the engine module itself (the GetModuleProp export).
namespace NModulePropID {
// kInterfaceType matters before any interface call: a virtual destructor in IUnknown would add
// vtable entries and shift the methods after it.
enum : PROPID { kInterfaceType = 0, kVersion = 1 };
} // namespace NModulePropID

// Raw property data types (IArchiveGetRawProps).
namespace NPropDataType {
enum : UInt32 { kNotDefined = 0, kRaw = 1, kUtf8z = 0x50, kUtf16z = 0x51, kWcharz = 0x52 };
} // namespace NPropDataType

// Holds one reference to a COM object. Constructing from a raw pointer adds a reference;
// attach() adopts a pointer that already carries one (as the engine returns them).
template< typename T >
class ComPtr final {
  public:
    ComPtr() noexcept = default;

    // Left implicit so that nullptr can be passed, returned or assigned where a ComPtr is
    // expected.
    ComPtr( std::nullptr_t ) noexcept {}  // NOLINT(google-explicit-constructor)

    // Explicit, because it changes the count: a new ComObject goes from 0 to 1. With a pointer
    // that already carries a reference, use adopt() instead, or one reference is never released.
    explicit ComPtr( T* object ) noexcept : mObject{ object } {
        if ( mObject != nullptr ) {
            mObject->AddRef();
        }
    }

    ComPtr( const ComPtr& other ) noexcept : ComPtr{ other.mObject } {}

    // Moves the reference over without touching the count.
    ComPtr( ComPtr&& other ) noexcept : mObject{ std::exchange( other.mObject, nullptr ) } {}

    ComPtr& operator=( const ComPtr& other ) noexcept {
        if ( this != &other ) {
            // The copy takes its reference before the old object is released at the end of the
            // block. This order matters when the old object holds the last other reference to the
            // new one.
            ComPtr copy{ other };
            swap( copy );
        }
        return *this;
    }

    ComPtr& operator=( ComPtr&& other ) noexcept {
        // Without this test, moving a pointer to itself would release the object and leave null.
        if ( this != &other ) {
            reset();
            mObject = std::exchange( other.mObject, nullptr );
        }
        return *this;
    }

    ~ComPtr() { reset(); }

    // Takes over the caller's reference without AddRef; null gives an empty pointer.
    static ComPtr adopt( T* object ) noexcept {
        ComPtr result;
        result.mObject = object;
        return result;
    }

    void attach( T* object ) noexcept {
        reset();
        mObject = object;
    }

    // The caller now owns the reference and must release it or hand it on.
    T* detach() noexcept { return std::exchange( mObject, nullptr ); }

    void reset() noexcept {
        if ( mObject != nullptr ) {
            // The member is cleared before Release runs, so a destructor that reaches back to this
            // pointer finds null and cannot release twice.
            std::exchange( mObject, nullptr )->Release();
        }
    }

    // Releases the held object and gives the address for an out-parameter.
    T** put() noexcept {
        // The callee overwrites the address without looking at it, so a pointer still held here
        // would lose its reference.
        reset();
        return &mObject;
    }

    // Fits only a call that is given T's own id, since the callee then stores a T* behind the
    // void*.
    void** putVoid() noexcept { return reinterpret_cast< void** >( put() ); }

    // Borrowed: valid only while some reference keeps the object alive.
    T* get() const noexcept { return mObject; }

    T* operator->() const noexcept { return mObject; }

    T& operator*() const noexcept { return *mObject; }

    explicit operator bool() const noexcept { return mObject != nullptr; }

    void swap( ComPtr& other ) noexcept { std::swap( mObject, other.mObject ); }

    // Another interface of the same object; S_OK and a non-null result, or the object's error.
    template< typename U >
    HRESULT queryInterface( ComPtr< U >& result ) const noexcept {
        if ( mObject == nullptr ) {
            result.reset();
            return E_NOINTERFACE;
        }
        // The id and the pointer type both come from U, so they cannot disagree. The reference
        // added by the callee belongs to result.
        return mObject->QueryInterface( U::iid, result.putVoid() );
    }

  private:
    // Either null or a pointer for which this object owes exactly one Release.
    T* mObject = nullptr;
};

template< typename T, typename U >
bool operator==( const ComPtr< T >& first, const ComPtr< U >& second ) noexcept {
    // Compares addresses, not COM identity: one object can have different addresses for different
    // interfaces. T and U must be the same or related by inheritance for this to compile.
    return first.get() == second.get();
}

} // namespace zolta

#endif // ZOLTA_INTERNAL_COM_HPP
