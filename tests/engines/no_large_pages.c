/* A stand-in engine with the entry points the loader needs, but without SetLargePageMode. */
#include <stdint.h>
#include <string.h>

typedef int32_t HRESULT;

enum { kNoInterface = (int32_t)0x80004002u, kVtUi4 = 19 };

typedef struct {
    uint16_t vt;
    uint16_t reserved[3];
    uint64_t value;
} PropVariant;

HRESULT CreateObject(const void* classId, const void* interfaceId, void** outObject) {
    (void)classId;
    (void)interfaceId;
    *outObject = 0;
    return kNoInterface;
}

/* Interface type 0: no destructor slots, the layout the library declares. */
HRESULT GetModuleProp(uint32_t propId, PropVariant* value) {
    memset(value, 0, sizeof(*value));
    if (propId == 0) {
        value->vt = kVtUi4;
    }
    return 0;
}
